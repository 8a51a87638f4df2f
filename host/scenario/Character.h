// The scenario runner's part for the character panels: frames for the modules that update
// every frame, raw record updates, heals from the reservoir, the modules' own operations (the
// reservoir's, the reputation module's and the suit module's), and the scripted server's
// answers to the reservoir's buffer sends and switch requests.
#pragma once

#include <string>

#include "RequestLog.h"
#include "ServerHosts.h"

struct lua_State;

namespace gearloom {
namespace standin {

class Scenario;

// host.frame(ms, n): n frames of ms milliseconds; every IUpdateAble module is updated once a
// frame, and replies the server queued arrive between frames.
int ScenarioFrame(lua_State* L, Scenario* s);
// host.record(bytes): a RecordUpdate {2700, 15} with those bytes, padded with zeros past the
// record's guard word (byte 10252).
int ScenarioRecord(lua_State* L, Scenario* s);
// host.heal(cell, attribute, change): ItemAttrChanged {3300, 27} for the bag item of cell.
int ScenarioHeal(lua_State* L, Scenario* s);
// host.call(module, operation, ...): one of the reservoir's or the reputation module's own
// operations, as other host code calls them; its result.
int ScenarioCall(lua_State* L, Scenario* s);

// The server answers the reservoir's messages: type 121 put-on (op 2 with the cell) and
// automatic refill (op 1), type 31 take-off and refill (ops 3 and 4), as {2700, 121}. False
// for any other message, which host.server answers.
bool AnswerCharacterSend(Scenario& s, const BufferSend& send);
// A switch request is answered with the new switch as a kind-55 record.
void AnswerCharacterRequests(Scenario& s);
// The reservoir and the reputation module: host.call goes to ScenarioCall for them.
bool IsCharacterModule(IModule* module);
// One of the suit module's own operations by name, with its result; false when the module is
// not the suit module or has no such operation.
bool CallSuitOperation(IModule* module, const std::string& op, Param a, Param b, int* result);

// The transcript line of such an answer.
std::string DescribeCharacterEvent(EventPair pair, const ReplyBuilder& bytes);

}  // namespace standin
}  // namespace gearloom
