// The scenario runner's generic part: runs a Lua scenario in the Lua state the modules
// registered their functions into, plays the client's side through a `host` table, answers
// requests with a scripted server and keeps a readable transcript of what the modules did.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CoreHost.h"
#include "RequestLog.h"

struct lua_State;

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

class Scenario {
 public:
  // Takes over the host's post and log hooks; L stays the caller's.
  Scenario(CoreHost& host, lua_State* L);
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Runs a scenario file. False with "file:line: message" in *error when it fails.
  bool RunFile(const std::string& path, std::string* error);
  bool RunString(const std::string& chunk, const std::string& chunkName, std::string* error);

  // A module fired a UI event: the transcript line, then the script's handler of that name.
  void OnUIEvent(int id, const char* text);
  // Delivers the replies the server has queued, in order, until none is left.
  void Flush();

  // The name of a UI event id ("" when unknown); the shared event list by default.
  std::function<std::string(int)> uiEventName;

  Transcript transcript;
  CoreHost& host;
  const std::vector<RecordedRequest>& Requests() const { return m_requests.requests; }
  lua_State* const L;

  // An error raised in a script handler the modules' code called; reported when control is
  // back in the scenario.
  std::string pendingError;

 private:
  void OnPosted(const PostedEvent& e);
  void OnRequest(const RecordedRequest& request);
  void Install();
  bool Finish(int loadStatus, std::string* error);  // runs the loaded chunk, then the replies

  RequestLog m_requests;
  std::deque<ReplyBuilder> m_replies;
  bool m_flushing = false;
  std::function<void(const PostedEvent&)> m_previousOnPost;

  friend struct ScenarioLua;
};

}  // namespace standin
}  // namespace gearloom
