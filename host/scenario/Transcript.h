// The scenario runner's transcript: one readable line for each thing the modules did, and the
// forms its lines show texts, bytes and parameter words in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

// Lines in order. A run of identical lines is kept as one with its count ("line (3 times)").
// A line opened for a call stays open while the call runs, so its result can end it; the
// lines that follow it are echoed once it is closed.
class Transcript {
 public:
  void Add(const std::string& line);
  // Adds a line to be ended later; returns its slot for Close.
  size_t Open(const std::string& line);
  // Ends the innermost open line with `end` (" -> 1", or nothing).
  void Close(const std::string& end);
  // Closes the open lines past the first `keep`, each ended with `end`.
  void CloseAbove(size_t keep, const std::string& end);
  size_t OpenCount() const { return m_open.size(); }
  // Closes what is open and echoes the lines still held back (the last one, which a repeat
  // could still fold into).
  void Release();
  const std::vector<std::string>& Lines() const { return m_lines; }
  std::function<void(const std::string&)> echo;  // also prints each line once it is final

 private:
  struct Entry {
    std::string text;
    int count;
  };
  void Show(size_t i);
  void EchoUpTo(size_t end);
  std::vector<Entry> m_entries;
  std::vector<std::string> m_lines;  // the entries as shown
  std::vector<size_t> m_open;        // the open entries, innermost last
  size_t m_echoed = 0;
};

// "01 ff 05 03": bytes as hex, trailing zero bytes folded into "(+N zero)".
std::string HexBytes(const uint8_t* bytes, size_t size);
// A text on one transcript line: in UTF-8 (the modules' GBK texts converted where the system
// can, else their bytes above 0x7F escaped), with line breaks and tabs escaped.
std::string Readable(const std::string& text);
// The same between double quotes.
std::string Quoted(const std::string& text);
// A parameter word: small values in decimal, the rest in hex.
std::string Word(Param p);

}  // namespace standin
}  // namespace gearloom
