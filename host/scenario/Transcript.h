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

class Transcript {
 public:
  void Add(const std::string& line);
  const std::vector<std::string>& Lines() const { return m_lines; }
  std::function<void(const std::string&)> echo;  // also prints each line as it comes

 private:
  std::vector<std::string> m_lines;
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
