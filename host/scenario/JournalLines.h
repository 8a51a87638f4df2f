// The transcript's lines for what the stand-in recorded: the host's journal read on from where
// the last read stopped, in the order the modules called the hosts. Draws wait for the end of
// an action, where they are summed up.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "StandinHost.h"
#include "Transcript.h"

namespace gearloom {
namespace standin {

// "message N", with the name the scenario gave the message (host.messages) beside it.
std::string MessageLine(int id, const std::map<int, std::string>& names);

class JournalLines {
 public:
  JournalLines(Host& host, Transcript& out, const std::map<int, std::string>& messageNames)
      : m_host(host), m_out(out), m_names(messageNames) {}

  // Adds the lines of the entries since the last read: messages, tips, dialogs, boxes,
  // cursors, effects, player states, model calls, sends and, when `withDraws`, the draws in
  // summary. Posted events, UI events and log lines have lines of their own when they happen.
  void Read(bool withDraws);

 private:
  void Show(const JournalEntry& e);  // an entry that is neither a model call nor a draw
  void ShowModels(const std::vector<const JournalEntry*>& entries, size_t from, size_t to);
  void ShowDraws(const std::vector<const JournalEntry*>& entries, size_t from);

  Host& m_host;
  Transcript& m_out;
  const std::map<int, std::string>& m_names;
  size_t m_read = 0;          // the entries read, model calls and draws aside
  size_t m_modelsRead = 0;    // the entries read for model calls
  bool m_modelsWait = false;  // a model draw waits for the end of the action
  size_t m_drawsRead = 0;     // the entries read for draws
};

}  // namespace standin
}  // namespace gearloom
