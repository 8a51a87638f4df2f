// The scenario runner: runs a Lua scenario in the stand-in's script state (the one the modules
// registered their functions into), answers requests with the scenario's scripted server and
// keeps a readable transcript of what the modules did. Its members are all in Scenario.cpp.
// Above it, the `host` table the scenario plays the client's and the host's side with
// (HostTable.cpp, by what each function sets up: HostEvents.cpp, HostItems.cpp, HostData.cpp,
// HostInterface.cpp, Character.cpp; the panels it opens in Panels.cpp) acts through its public
// face. Below it: the transcript (Transcript.cpp), the lines of the host's journal
// (JournalLines.cpp), the server's answers (Server.cpp), Lua values (ScriptValues.cpp) and the
// readers of set-up tables (Fields.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "JournalLines.h"
#include "RequestLog.h"
#include "ServerHosts.h"
#include "StandinHost.h"
#include "Transcript.h"

namespace gearloom {
namespace standin {

class Scenario {
 public:
  // Takes over the host's post, request, log and UI-event hooks (the host's own request log
  // hands the runner each request), and adds the `host` table to the stand-in's script state.
  explicit Scenario(Host& host);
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
  // Adds the lines of what the stand-in recorded since the last call to the transcript
  // (JournalLines: messages, tips, dialogs, boxes, cursors, effects, player states and, unless
  // told not to, the draws in summary).
  void Collect(bool withDraws = true);
  // A transcript line for something that happens now: what the stand-in recorded before it
  // comes first. An action's first line is its own: its result ends it (Result).
  void Line(const std::string& line);
  // A line that a result ends: the lines that come before the result follow it.
  void Begin(const std::string& line);
  // Ends the line of the action or call under way: " -> N" (nothing for 0), or `end`.
  void Result(int result);
  void Result(const std::string& end);
  // The names the scenario gave messages (host.messages), shown beside their ids.
  std::map<int, std::string> messageNames;

  Host& host;
  lua_State* const L;
  // The name of a UI event id ("" when unknown); the shared event list by default.
  std::function<std::string(int)> uiEventName;
  Transcript transcript;

  // A `host` table function (HostTable.h): reads its arguments, acts through this public
  // face, and returns how many results it pushed.
  using HostAction = int (*)(lua_State* L, Scenario* s);
  // Runs one as the scenario's action, or as one a handler or the server takes in the middle
  // of the modules' code: the action's line and what the modules did, then (for the
  // scenario's own) the replies queued meanwhile; an error a script handler left, or a
  // complaint, is raised at the action's line. Errors are raised only where no C++ object is
  // alive, since raising one leaves the C++ frames without unwinding them.
  int RunAction(lua_State* L, HostAction action);
  // The scenario of a `host` function (its first upvalue).
  static Scenario* OfUpvalue(lua_State* L);
  // Whether a handler's or the server's code is under way: a host action taken now is not
  // the scenario's own, and no reply arrives in the middle of the modules' code.
  bool Nested() const { return m_depth > 0; }

  // A reply the server did not ask for (host.reply) and an item message {2700, 8} from the
  // server (host.serverMessage): they arrive after the action.
  void QueueReply(ReplyBuilder reply);
  void QueueServerMessage(std::vector<uint8_t> message);
  // A complaint of the runner's own, with the line of the Lua code running; the first one
  // is raised when the action returns.
  void Complain(const std::string& message);
  // Drops a handler's error and a complaint not raised yet: for a driver that goes on after
  // them (the dialog fuzz target).
  void ForgetErrors() {
    pendingError.clear();
    m_actionError.clear();
  }

  // The item in the client's hand (host.pick) and the cells an item event points to (valid
  // while it is delivered).
  struct Hand {
    IItemObject* item = nullptr;
    std::array<int32_t, 2> cell{}, target{};
  };
  Hand hand;
  // The bound on what a scenario may do: Lua instructions plus host actions, frames, replies,
  // handler and server calls. Past it every further step fails, so an endless loop stops.
  static constexpr long long kDefaultMaxSteps = 10000000;
  // The script state's memory is bounded too: a scenario that asks for more fails.
  static constexpr size_t kMaxScriptMemory = size_t{256} << 20;
  long long maxSteps = kDefaultMaxSteps;
  // Counts steps; false once the bound is passed.
  bool Step(long long steps = 1);
  std::string StepError() const;

 private:
  // Calls the function below `args` arguments on the stack protected, with the collector
  // running for the Lua code; an error's message is then a text that names the scenario's
  // file and, where Lua knows it, the line. The Lua status.
  int ProtectedCall(int args, int results);
  // No collection runs while the runner's or the modules' C++ objects are alive: the
  // collector is held while C++ code runs (from the host actions and script function calls
  // the scenario makes) and runs again for Lua code.
  void HoldCollector();
  void ResumeCollector();
  // An error raised in a script handler the modules' code called; reported when control is
  // back in the scenario.
  std::string pendingError;
  void OnPosted(const PostedEvent& e);
  void OnRequest(const RecordedRequest& request);
  void OnBufferSend(const BufferSend& send);
  // A switch request (the reservoir's): host.server answers it with path "switch".
  void OnSwitch(const RequestBuffer::AutoSwitch& a);
  // Pushes host[name], a function; false, with nothing pushed, when it is none.
  bool PushHostFunction(const char* name);
  // Calls it as a handler's or the server's code, in the middle of the modules' code: an
  // error is kept for the scenario (pendingError). False on an error.
  bool NestedCall(int args, int results);
  // Hands a request to host.server and queues its answer; `path` names the request path for
  // the server's third argument (nil for service requests).
  void CallServer(int service, const uint8_t* bytes, size_t size, const char* path);
  // Pushes the runner's own complaint (with its line) or else a handler's error, if there is
  // one, and clears both; nothing of C++ stays alive for the error the caller raises.
  bool RaisePending();
  // A suit message went out: the packet server may answer with a server message.
  void OnPacket(const PacketSend& packet);
  void Install();
  bool Finish(int loadStatus, std::string* error);  // runs the loaded chunk, then the replies

  // How far Collect has read the host's journal.
  JournalLines m_journalLines;
  std::deque<ReplyBuilder> m_replies;
  std::deque<std::pair<EventPair, ReplyBuilder>> m_events;
  std::deque<std::vector<uint8_t>> m_messages;  // server messages {2700, 8} still to arrive
  bool m_flushing = false;
  int m_depth = 0;  // handler and server calls under way, one inside another
  std::function<void(const PostedEvent&)> m_previousOnPost;
  std::function<void(const RecordedRequest&)> m_previousOnRequest;
  // A complaint of the runner's own, raised at the scenario's line when the action returns.
  std::string m_actionError;
  // "file:line:" of the scenario's last host action, for errors found after the chunk ended.
  std::string m_lastWhere;
  long long m_steps = 0;
  // The script state's memory, bounded: the allocator the state had, and what it holds now.
  static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
  lua_Alloc m_previousAlloc = nullptr;
  void* m_previousAllocData = nullptr;
  size_t m_memory = 0;
  std::string m_memoryWhere;  // where the bound was passed
  // os.exit was called: the scenario ends as with an error, "file:line: ..." here.
  std::string m_exit;
  // Whether the next Line opens the action's own line, and the open lines that were there
  // before the action (Result ends only the action's).
  bool m_lineOpens = false;
  size_t m_actionBase = 0;
  bool m_collectorHeld = false;
  // The script function calls under way: what their open line replaced.
  struct Call {
    size_t base;
    bool lineOpens;
  };
  std::vector<Call> m_calls;
  void OpenCall(int args);  // the arguments are 1 .. args on the stack
  void CloseCall();         // the results are 1 .. top
  // The scenario's chunk name, and where an error is that Lua knows no line of.
  std::string m_chunk;
  std::string Fallback() const;
  std::string m_errorText;    // a message being raised, kept here rather than on the C stack
  void ReplaceMemoryError();  // the message on the stack
  // Every script function the modules registered, wrapped so the transcript shows each call.
  void WrapScriptFunctions();
  void ReplaceExit();

  friend void ScenarioStepHook(lua_State* L, lua_Debug*);
  friend int ScenarioErrorMessage(lua_State* L);
  friend int ScenarioEchoedCall(lua_State* L);
  friend int ScenarioExit(lua_State* L);
};

}  // namespace standin
}  // namespace gearloom
