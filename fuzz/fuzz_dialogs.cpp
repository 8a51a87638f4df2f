// Whole dialog sequences: the input is a list of the client's actions in one world where
// every module's dialog can be opened and fed (fuzz/dialogs/world.lua, the bundled scenarios'
// set-ups together). The actions are the scenario runner's host functions (open a panel or an
// NPC service, drop, use or pick an item, answer a box, play frames and mouse moves, ...),
// script-function calls with chosen arguments, replies built for the request just sent,
// rules for what the server answers, raw hooks and events, and a module stopped, started,
// released or brought up a second time. fuzz/dialogs/seeds.lua encodes each scenario's main
// path in this language (the seeds in fuzz/corpus/fuzz_dialogs).
//
// An action is an opcode byte, then its operands, read from the front of the input (a byte
// past the end reads as 0):
//   0 host action by name: u8 length, name, arguments     1 script call by name: the same
//   2 host action: u8 index (of the sorted names), args   3 script call: u8 index, arguments
//   4 reply to the last request: u8 result, u8 how, u8 from, u8 length, bytes
//   5 server rule: u16 key (an operation; 256 on a buffer message's type; 65535 and 65534 the
//     default of each), u8 kind (0 the default answer, 1 none, 2 this answer: s16 result,
//     u8 operation, u8 pieces, each u8 kind (0 a run: u8 count, u8 byte; 1 a request byte:
//     u8 offset, u8 unused))
//   6 module: u8 what (stop, start, release, bring up another), u8 module
//   7 raw hook: u8 length, bytes     8 raw event: u8 length, bytes
//   9 item step: u8 verb, u8 cell, u8 second cell (a tooltip then s8 x / 4, s8 y / 4)
//   10 frames: u8 ms, u8 count, u8 x, u8 y
//   11 panel: u8 panel, u8 argument                    12 box: u8 box, u8 button
//   13 a UI event's handler: u8 length, the event's name, u16 length, the actions it takes
//      (in this language) whenever the event comes
//   14 a module's own operation (host.call): u8 operation, u8 first number, u8 second number
//   15 an interface operation no runner action calls: u8 operation, u8 number, u8 cell
// Arguments: u8 count, then each value as a tag byte and its bytes: 0 nil, 1 false, 2 true,
// 3 s8, 4 s32, 5 double, 6 u16 length and bytes, 7 a table (u8 pairs of values), 8 a world
// cell (u8 index: two values, container and cell), 9 a known number (u8 index).
//
// The checks beyond the sanitizers: a script function leaves the stack as the call found it
// and every action leaves it empty; no module sends a request while stopped; once every
// module is released no hook is left, no bag cell is marked, every item a module created was
// released, and no item was released twice or used after its release.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DialogWorld.h"
#include "FuzzWorld.h"
#include "gearloom/exports.h"
#include "gearloom/modules/IEquipAttrMerge.h"
#include "gearloom/modules/IEquipAttrRepair.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "gearloom/modules/IEquipEmbroider.h"
#include "gearloom/modules/IEquipExchange.h"
#include "gearloom/modules/IEquipGodBlessCast.h"
#include "gearloom/modules/IEquipLock.h"
#include "gearloom/modules/IEquipOther.h"
#include "gearloom/modules/IEquipRefine.h"
#include "gearloom/modules/IEquipSplit.h"
#include "gearloom/modules/IEquipSuitSystem.h"
#include "gearloom/modules/IFightingCapabilitySystem.h"
#include "gearloom/modules/IHpMpContainer.h"
#include "gearloom/modules/IReputationSystem.h"
#include "gearloom/modules/IStoneSplit.h"
#include "scenario/Scenario.h"

namespace {

using gearloom::IModule;
using gearloom::fuzz::Expect;
using gearloom::fuzz::World;
using gearloom::standin::Scenario;

// The input, read from the front.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_at >= m_size; }
  uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  double F64() {
    uint64_t bits = U32();
    bits |= static_cast<uint64_t>(U32()) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string Bytes(size_t n) {
    n = std::min(n, m_size - std::min(m_at, m_size));
    std::string s(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return s;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

enum Op : uint8_t {
  kHostNamed,
  kCallNamed,
  kHostIndexed,
  kCallIndexed,
  kReply,
  kRule,
  kModule,
  kRawHook,
  kRawEvent,
  kItemStep,
  kFrames,
  kPanel,
  kBox,
  kHandler,
  kModuleCall,
  kInterface,
  kOps
};

// What the server answers a request whose key has a rule.
struct Rule {
  enum Kind : uint8_t { kDefault, kSilent, kAnswer } kind = kDefault;
  int16_t result = 0;
  uint8_t op = 0;
  struct Piece {
    uint8_t kind, a, b;
  };
  std::vector<Piece> pieces;
};
constexpr int kServiceDefault = 65535;
constexpr int kBufferDefault = 65534;
// The reservoir's buffer message types (its own, and the NPC's that carry it); its replies
// come as {2700, 121}.
constexpr int kReservoirType = 121;
constexpr int kNpcType = 31;

// Set-up functions of the runner's host table: the world is fixed, so they are no actions.
const char* const kSetUp[] = {"template",   "item",        "table",       "tableByName",
                              "image",      "skillRecord", "skillRows",   "attrNames",
                              "fightEntry", "server",      "packetServer"};

const int kNumbers[] = {0,  1,   2,   3,    4,     5,     6,          7,
                        8,  9,   10,  16,   20,    24,    30,         33,
                        57, 58,  100, 255,  256,   1000,  -1,         -2,
                        -3, 127, 128, 4096, 32767, 65535, 2147483647, -2147483647 - 1};
const int kResults[] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 100};
const int kFrameMs[] = {0, 1, 16, 33, 100, 250, 500, 1000, 3000, 10000};
// The containers whose cells the dialogs show, with the items' own; the work grids first, so
// that a byte reaches every cell of them.
const int kContainers[] = {1,   3,    7,    1650, 1652, 1810, 69, 67,   19,   94, 95,
                           109, 1513, 1514, 1515, 1516, 30,   8,  1031, 1230, -1, 2};
// The panels: a module's own (by name, with an argument) and the NPC services.
const char* const kPanels[] = {"EquipRefine",       "EquipCardCompose", "EquipCardDecompose",
                               "EquipBeset",        "EquipAttrRepair",  "EquipAttrMerge",
                               "EquipGodBlessCast", "EquipSplit",       "EquipEmbroider"};
const int kServices[] = {60, 61, 83, 90, 102, 105, 106, 107, 121, 0, 1, 200};
const int kBoxes[] = {9, 24, 33, 77, 1, 2, 3, 10, 20, 30, 40, 50};
// The modules' own operations other host code calls (host.call).
const char* const kOperations[][2] = {
    {"HpMpContainer", "Equip"},          {"HpMpContainer", "HasContainer"},
    {"HpMpContainer", "RequestSlotOp"},  {"HpMpContainer", "RequestNpcRefill"},
    {"HpMpContainer", "GetGoldNeed"},    {"HpMpContainer", "GetReserveCur"},
    {"HpMpContainer", "GetBagSlot"},     {"ReputationSystem", "GetLevelText"},
    {"ReputationSystem", "GetValue"},    {"ReputationSystem", "GetRowAttr"},
    {"ReputationSystem", "CollectRows"}, {"ReputationSystem", "SetValues"},
    {"EquipSuit", "BindShortcut"},       {"EquipSuit", "SetPreviewVariant"},
    {"EquipSuit", "SuitOfShortcut"},     {"EquipSuit", "ActivateShortcut"},
    {"EquipSuit", "SendPendingPut"},     {"EquipSuit", "IsBagPutEnabled"},
    {"EquipSuit", "GetLockState"}};
// The item steps: host actions on one cell or from one cell to another.
const char* const kVerbs[] = {"drop",     "use",       "pick", "useOn",  "tooltip", "enter",
                              "drawCell", "checkItem", "move", "hook14", "cell",    "click"};

class Dialogs {
 public:
  Dialogs() : m_world(false, false), m_scenario(m_world.host), L(m_scenario.L) {
    m_scenario.maxSteps = 2000000;
    std::string error;
    if (!m_scenario.RunString(kDialogWorld, "=world", &error)) {
      std::fprintf(stderr, "the dialog world does not load: %s\n", error.c_str());
      std::abort();
    }
    GivePlayerSkills();
    m_world.BringUp();  // after the world: the modules read some of its tables at start-up
    // The server answers by the input's rules; where they give the default answer, the
    // runner's default server gives it, with the event it comes as (the reservoir's messages
    // and its switch record are no service replies).
    lua_getglobal(L, "host");
    lua_pushliteral(L, "server");
    lua_pushlightuserdata(L, this);
    lua_pushliteral(L, "server");
    lua_rawget(L, -4);
    lua_pushcclosure(L, &Dialogs::Serve, 2);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    ListHostActions();
    for (const auto& f : m_world.host.quorel.luaFunctions) m_functions.push_back(f.name);
    std::sort(m_functions.begin(), m_functions.end());
    m_functions.erase(std::unique(m_functions.begin(), m_functions.end()), m_functions.end());
    ListCells();
    m_requestsSeen = m_world.host.requests.requests.size();
    m_scenario.Collect();
  }

  void Run(const uint8_t* data, size_t size) {
    Reader in(data, size);
    for (int n = 0; n < 400 && !in.Done(); ++n) {
      Step(in);
      AfterAction();
    }
    m_scenario.Collect();
    if (m_trace) {
      for (const std::string& line : m_scenario.transcript.Lines())
        std::fprintf(stderr, "%s\n", line.c_str());
      for (const auto& r : m_world.host.requests.requests)
        std::fprintf(stderr, "request from %d, service %d, operation %d\n", r.sender, r.service,
                     r.bytes.empty() ? -1 : r.bytes[0]);
    }
    m_world.Close(true);
  }

 private:
  void Step(Reader& in) {
    switch (in.U8() % kOps) {
      case kHostNamed: {
        const std::string name = in.Bytes(in.U8());
        if (std::find(m_hostActions.begin(), m_hostActions.end(), name) == m_hostActions.end())
          return SkipArguments(in);
        return HostAction(name, in);
      }
      case kCallNamed:
        return ScriptCall(in.Bytes(in.U8()), in);
      case kHostIndexed:
        return HostAction(m_hostActions[in.U8() % m_hostActions.size()], in);
      case kCallIndexed:
        if (m_functions.empty()) return;
        return ScriptCall(m_functions[in.U8() % m_functions.size()], in);
      case kReply:
        return Reply(in);
      case kRule:
        return SetRule(in);
      case kModule:
        return ModuleAction(in);
      case kRawHook:
      case kRawEvent: {
        const bool hook = in.U8() % 2 == 0;
        const std::string bytes = in.Bytes(in.U8());
        FuzzedDataProvider raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return hook ? m_world.Hook(raw) : m_world.Event(raw);
      }
      case kItemStep:
        return ItemStep(in);
      case kFrames: {
        const int ms = kFrameMs[in.U8() % std::size(kFrameMs)];
        const int frames = 1 + in.U8() % 8;
        const int x = in.U8() * 4, y = in.U8() * 3;
        Call("mouse", {Number(x), Number(y)});
        Call("frame", {Number(ms), Number(frames)});
        return;
      }
      case kPanel: {
        const uint8_t panel = in.U8();
        const int arg = in.U8() % 4;
        if (panel % 2 == 0)
          Call("open", {Text(kPanels[panel / 2 % std::size(kPanels)]), Number(arg)});
        else
          Call("npc", {Number(kServices[panel / 2 % std::size(kServices)])});
        return;
      }
      case kBox:
        Call("box", {Number(kBoxes[in.U8() % std::size(kBoxes)]), Number(in.U8() % 4)});
        return;
      case kModuleCall: {
        const auto& op = kOperations[in.U8() % std::size(kOperations)];
        const int a = kNumbers[in.U8() % std::size(kNumbers)];
        const int b = kNumbers[in.U8() % std::size(kNumbers)];
        Call("call", {Text(op[0]), Text(op[1]), Number(a), Number(b)});
        return;
      }
      case kInterface:
        return Interface(in);
      case kHandler: {
        const std::string name = in.Bytes(in.U8());
        m_handlers.push_back(in.Bytes(in.U16()));
        if (name.empty() || m_handlers.size() > 64) return;
        lua_settop(L, 0);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushlightuserdata(L, this);
        lua_pushnumber(L, static_cast<lua_Number>(m_handlers.size() - 1));
        lua_pushcclosure(L, &Dialogs::Handle, 2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        return;
      }
      default:
        return;
    }
  }

  // The player's skills, which no runner action gives: each skill whose level-2 record the
  // world holds (record id skill * 1000 + level) is the player's at that level, with it as
  // its data.
  void GivePlayerSkills() {
    constexpr int kLevel = 2;
    for (const auto& [id, bytes] : m_world.host.skillData.records) {
      if (id % 1000 != kLevel) continue;
      gearloom::standin::Skill& skill = m_world.host.skills.skills[id / 1000];
      skill.level = kLevel;
      skill.dataId = id;
      skill.data = bytes;
    }
  }

  // ---- values ----

  static int ToInt(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<int>(v) : 0;
  }

  // A value to push: a number, a text, or what the input gave (pushed by PushValue).
  struct Value {
    enum { kNumber, kText } kind;
    double number;
    std::string text;
  };
  static Value Number(double v) { return {Value::kNumber, v, {}}; }
  static Value Text(std::string s) { return {Value::kText, 0, std::move(s)}; }

  // Pushes one value of the input (two for a world cell); returns how many it pushed.
  int PushValue(Reader& in, int depth) {
    switch (in.U8() % 10) {
      case 0:
        lua_pushnil(L);
        return 1;
      case 1:
        lua_pushboolean(L, 0);
        return 1;
      case 2:
        lua_pushboolean(L, 1);
        return 1;
      case 3:
        lua_pushnumber(L, static_cast<int8_t>(in.U8()));
        return 1;
      case 4:
        lua_pushnumber(L, static_cast<int32_t>(in.U32()));
        return 1;
      case 5:
        lua_pushnumber(L, in.F64());
        return 1;
      case 6: {
        const std::string s = in.Bytes(in.U16());
        lua_pushlstring(L, s.data(), s.size());
        return 1;
      }
      case 7: {
        const int pairs = in.U8();
        lua_newtable(L);
        for (int i = 0; i < pairs && !in.Done(); ++i) {
          // Tables in tables go three deep; a key that is nil or two values is dropped.
          const int keys = depth < 3 ? PushValue(in, depth + 1) : (lua_pushnil(L), 1);
          const int values = depth < 3 ? PushValue(in, depth + 1) : (lua_pushnil(L), 1);
          if (keys == 1 && values == 1 && !lua_isnil(L, -2) &&
              !(lua_isnumber(L, -2) && lua_tonumber(L, -2) != lua_tonumber(L, -2)))
            lua_settable(L, -3);
          else
            lua_pop(L, keys + values);
        }
        return 1;
      }
      case 8: {
        const Cell& c = m_cells[in.U8() % m_cells.size()];
        lua_pushnumber(L, c.container);
        lua_pushnumber(L, c.cell);
        return 2;
      }
      default:
        lua_pushnumber(L, kNumbers[in.U8() % std::size(kNumbers)]);
        return 1;
    }
  }

  int PushArguments(Reader& in) {
    const int count = in.U8() % 16;
    int pushed = 0;
    for (int i = 0; i < count && !in.Done(); ++i) pushed += PushValue(in, 0);
    return pushed;
  }

  void SkipArguments(Reader& in) { lua_settop(L, 0), PushArguments(in), lua_settop(L, 0); }

  // ---- actions ----

  void HostAction(const std::string& name, Reader& in) {
    lua_settop(L, 0);
    if (name == "serverMessage") return ServerMessage(in);
    lua_getglobal(L, "host");
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, 1);
    int argc = PushArguments(in);
    // What the runner takes from a scenario as it is: numbers it can hold (no NaN), and for
    // host.call numbers after the two names.
    for (int i = 2; i <= argc + 1; ++i) {
      if (lua_type(L, i) == LUA_TNUMBER && lua_tonumber(L, i) != lua_tonumber(L, i)) {
        lua_pushnumber(L, 0);
        lua_replace(L, i);
      }
    }
    if (name == "call") {  // two names, then two whole numbers
      if (argc < 2 || lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TSTRING)
        return (void)lua_settop(L, 0);
      for (int i = 4; i <= std::min(5, argc + 1); ++i) {
        const lua_Number v = lua_tonumber(L, i);
        if (lua_type(L, i) != LUA_TNUMBER || !(v >= -2147483648.0 && v <= 2147483647.0) ||
            v != std::floor(v))
          return (void)lua_settop(L, 0);
      }
      lua_settop(L, std::min(argc + 1, 5));
      argc = lua_gettop(L) - 1;
    }
    // A list row: the host walks the list from there as it draws it.
    if (name == "listRow" && argc >= 2 && lua_type(L, 2) == LUA_TSTRING)
      return WalkList(lua_tostring(L, 2), ToInt(lua_tonumber(L, 3)));
    // An action the runner refuses is no finding; FUZZ_DIALOGS_TRACE shows why it refused.
    if (lua_pcall(L, argc, 0, 0) != 0 && m_trace)
      std::fprintf(stderr, "host.%s: %s\n", name.c_str(), lua_tostring(L, -1));
    lua_settop(L, 0);
  }

  // The list's layout and path hooks over a row, the row drawn, then the same for each of its
  // children (at most 200 rows an action).
  void WalkList(std::string path, int first) {
    lua_settop(L, 0);
    std::vector<int> rows{first};
    for (int walked = 0; !rows.empty() && walked < 200; ++walked) {
      const int row = rows.back();
      rows.pop_back();
      lua_getglobal(L, "host");
      lua_getfield(L, -1, "listRow");
      lua_remove(L, 1);
      lua_pushlstring(L, path.data(), path.size());
      lua_pushnumber(L, row);
      if (lua_pcall(L, 2, 1, 0) == 0 && lua_istable(L, -1)) {
        for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 1; --i) {
          lua_rawgeti(L, -1, i);
          if (lua_isnumber(L, -1)) rows.push_back(ToInt(lua_tonumber(L, -1)));
          lua_pop(L, 1);
        }
      }
      lua_settop(L, 0);
      const gearloom::standin::Widget* widget = m_world.host.quorel.WidgetAt(path);
      if (row != -1 && widget != nullptr) Call("drawCell", {Number(widget->id), Number(row)});
    }
  }

  // An item message {2700, 8}: the host hands the message in a buffer as long as the longest
  // one (a suit list of 127 records of 255 bytes after its 8-byte head), as the other targets
  // do; the message's own bytes first.
  void ServerMessage(Reader& in) {
    const int argc = PushArguments(in);
    size_t n = 0;
    const char* bytes = argc >= 1 && lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &n) : "";
    std::vector<uint8_t> message(8 + 255 * 127, 0);
    std::memcpy(message.data(), bytes, std::min(n, message.size()));
    lua_settop(L, 0);
    m_world.host.core.manager.Deliver(gearloom::ItemMessage.event, gearloom::ItemMessage.sub, 0,
                                      reinterpret_cast<gearloom::Param>(message.data()));
  }

  void Call(const char* name, const std::vector<Value>& args) {
    lua_settop(L, 0);
    lua_getglobal(L, "host");
    lua_getfield(L, -1, name);
    lua_remove(L, 1);
    for (const Value& v : args) {
      if (v.kind == Value::kNumber)
        lua_pushnumber(L, v.number);
      else
        lua_pushlstring(L, v.text.data(), v.text.size());
    }
    lua_pcall(L, static_cast<int>(args.size()), 0, 0);
    lua_settop(L, 0);
  }

  // A registered script function, called as the script state calls it: its arguments are the
  // frame, it says how many results it left on top and leaves nothing else behind.
  void ScriptCall(const std::string& name, Reader& in) {
    lua_settop(L, 0);
    const int argc = PushArguments(in);
    bool known = false;
    for (const auto& f : m_world.host.quorel.luaFunctions)
      known = known || (f.name == name && m_released.count(f.moduleId) == 0);
    if (!known) return (void)lua_settop(L, 0);
    lua_getglobal(L, name.c_str());
    lua_CFunction f = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (f == nullptr) return (void)lua_settop(L, 0);
    if (m_trace) std::fprintf(stderr, "call %s with %d arguments\n", name.c_str(), argc);
    const int results = f(L);
    const int top = lua_gettop(L);
    Expect(results >= 0 && results <= top, "a script function reports results it did not push");
    Expect(top - results == argc || top - results == 0,
           "a script function leaves the stack unbalanced");
    lua_settop(L, 0);
  }

  // A reply for the request just sent: its operation, a chosen result, data that is the
  // request's own bytes from some offset or the input's, with the input's bytes laid over.
  void Reply(Reader& in) {
    const auto& requests = m_world.host.requests.requests;
    const uint8_t pick = in.U8();
    const int result = kResults[pick % std::size(kResults)] + (pick >= 200 ? pick << 8 : 0);
    const uint8_t how = in.U8();
    const uint8_t from = in.U8();
    const std::string over = in.Bytes(in.U8());
    std::string data;
    uint8_t op = 0;
    if (!requests.empty() && !requests.back().bytes.empty()) {
      const std::vector<uint8_t>& b = requests.back().bytes;
      op = b[0];
      if (how % 2 == 1 && from < b.size()) data.assign(b.begin() + from, b.end());
    }
    if (how % 4 >= 2) op = static_cast<uint8_t>(op + (how >> 2));
    if (data.size() < over.size()) data.resize(over.size());
    for (size_t i = 0; i < over.size(); ++i) data[i] = static_cast<char>(data[i] ^ over[i]);
    lua_settop(L, 0);
    lua_getglobal(L, "host");
    lua_getfield(L, -1, "reply");
    lua_remove(L, 1);
    lua_newtable(L);
    lua_pushnumber(L, static_cast<int16_t>(result));
    lua_setfield(L, -2, "result");
    lua_pushnumber(L, op);
    lua_setfield(L, -2, "op");
    lua_pushlstring(L, data.data(), data.size());
    lua_setfield(L, -2, "data");
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, 0);
  }

  void SetRule(Reader& in) {
    const int key = in.U16();
    Rule rule;
    rule.kind = static_cast<Rule::Kind>(in.U8() % 3);
    if (rule.kind == Rule::kAnswer) {
      rule.result = static_cast<int16_t>(in.U16());
      rule.op = in.U8();
      const int pieces = in.U8();
      for (int i = 0; i < pieces && !in.Done(); ++i) {
        const uint8_t kind = in.U8(), a = in.U8(), b = in.U8();
        rule.pieces.push_back({kind, a, b});
      }
    }
    const int k = key >= kBufferDefault ? key : key % 512;
    m_rules[k] = rule;
  }

  // A UI event's handler, as the client's scripts define one: its actions, a bounded number of
  // times an input (an event whose handler opens the next one goes round and round).
  static int Handle(lua_State* L) {
    auto* self = static_cast<Dialogs*>(lua_touserdata(L, lua_upvalueindex(1)));
    const size_t index = static_cast<size_t>(lua_tonumber(L, lua_upvalueindex(2)));
    if (self->m_handled >= 64 || self->m_handlerDepth >= 2 || index >= self->m_handlers.size())
      return 0;
    ++self->m_handled;
    ++self->m_handlerDepth;
    const std::string actions = self->m_handlers[index];  // a handler may add handlers
    Reader in(reinterpret_cast<const uint8_t*>(actions.data()), actions.size());
    for (int n = 0; n < 32 && !in.Done(); ++n) self->Step(in);
    --self->m_handlerDepth;
    lua_settop(L, 0);
    return 0;
  }

  static int Serve(lua_State* L) {
    auto* self = static_cast<Dialogs*>(lua_touserdata(L, lua_upvalueindex(1)));
    size_t size = 0;
    const char* request = lua_tolstring(L, 2, &size);
    const bool buffer = lua_isstring(L, 3) && std::strcmp(lua_tostring(L, 3), "buffer") == 0;
    const uint8_t op = size > 0 ? static_cast<uint8_t>(request[0]) : 0;
    auto it = self->m_rules.find((buffer ? 256 : 0) + op);
    if (it == self->m_rules.end())
      it = self->m_rules.find(buffer ? kBufferDefault : kServiceDefault);
    const Rule rule = it == self->m_rules.end() ? Rule{} : it->second;
    if (rule.kind == Rule::kSilent) return lua_pushnil(L), 1;
    const bool switchPath = lua_isstring(L, 3) && std::strcmp(lua_tostring(L, 3), "switch") == 0;
    if ((rule.kind == Rule::kDefault || switchPath) && lua_isfunction(L, lua_upvalueindex(2))) {
      lua_settop(L, 3);
      lua_pushvalue(L, lua_upvalueindex(2));
      lua_insert(L, 1);
      if (lua_pcall(L, 3, 2, 0) != 0) return lua_pushnil(L), 1;
      return 2;
    }
    std::string data;
    for (const Rule::Piece& p : rule.pieces) {
      if (p.kind % 2 == 0)
        data.append(p.a, static_cast<char>(p.b));
      else
        data.push_back(p.a < size ? request[p.a] : '\0');
    }
    lua_newtable(L);
    lua_pushnumber(L, rule.kind == Rule::kAnswer ? rule.result : 0);
    lua_setfield(L, -2, "result");
    lua_pushnumber(L, rule.kind == Rule::kAnswer ? rule.op : op);
    lua_setfield(L, -2, "op");
    lua_pushlstring(L, data.data(), data.size());
    lua_setfield(L, -2, "data");
    // The reservoir's buffer messages come as its own event.
    const int type = static_cast<int>(lua_tonumber(L, 1));
    if (buffer && (type == kReservoirType || type == kNpcType)) {
      lua_pushnumber(L, kReservoirType);
      return 2;
    }
    return 1;
  }

  void ModuleAction(Reader& in) {
    const uint8_t what = in.U8() % 4;
    auto& modules = m_world.modules;
    const size_t index = in.U8() % modules.size();
    IModule* m = modules[index];
    // The host starts, stops and releases modules between events, never inside a handler that
    // one of them is running.
    if (m == nullptr || m_handlerDepth > 0) return;
    const int id = m->GetId();
    switch (what) {
      case 0:
        gearloom::standin::SendEvent(m, gearloom::ModuleStop.event, gearloom::ModuleStop.sub);
        Expect(m_world.host.quorel.HookCountOf(id) == 0, "a hook is left after ModuleStop");
        m_stopped.insert(id);
        return;
      case 1:
        m_stopped.erase(id);
        gearloom::standin::SendEvent(m, gearloom::ModuleStart.event, gearloom::ModuleStart.sub);
        return;
      case 2:
        m_world.host.BringDown(m);
        modules[index] = nullptr;
        m_stopped.erase(id);
        m_released.insert(id);
        return;
      default:
        if (m_world.extras.size() >= 2) return;
        m_world.extras.push_back(
            m_world.host.BringUp(kGearloomFactories[index], kGearloomFactoryNames[index] + 6));
        return;
    }
  }

  // The interface operations other host code calls that the runner has no action for, on
  // the instance the owner finds by name.
  template <typename I>
  I* Find(const char* name) {
    return dynamic_cast<I*>(m_world.host.core.manager.FindModule(name));
  }
  void Interface(Reader& in) {
    using namespace gearloom;
    const uint8_t which = in.U8();
    const int n = kNumbers[in.U8() % std::size(kNumbers)];
    const Cell& cell = m_cells[in.U8() % m_cells.size()];
    IItemObject* item = m_world.host.tessen.GetItemAt(cell.container, cell.cell);
    int a = 0, b = 0, c = 0;
    switch (which % 24) {
      case 0:
        if (auto* m = Find<IEquipAttrMerge>("EquipAttrMerge")) m->IsOpen();
        return;
      case 1:
        if (auto* m = Find<IEquipAttrRepair>("EquipAttrRepair")) m->IsRepairMode();
        return;
      case 2:
        if (auto* m = Find<IEquipBeset>("EquipBeset")) m->IsOpen();
        return;
      case 3:
        if (auto* m = Find<IEquipCardCompose>("EquipCardCompose")) m->IsOpen();
        return;
      case 4:
        if (auto* m = Find<IEquipCardDecompose>("EquipCardDecompose")) m->IsOpen();
        return;
      case 5:
        if (auto* m = Find<IEquipEmbroider>("EquipEmbroider")) m->IsOpen();
        return;
      case 6:
        if (auto* m = Find<IEquipExchange>("EquipExchange"))
          m->GetChosen(), m->FindBySource(item != nullptr ? item->GetTemplateId() : n),
              m->FindByTarget(item != nullptr ? item->GetTemplateId() : n);
        return;
      case 7:
        if (auto* m = Find<IEquipGodBlessCast>("EquipGodBlessCast")) m->IsUIOpen();
        return;
      case 8:
        if (auto* m = Find<IEquipLock>("EquipLock")) m->NoOp(), m->IsLockDialogOpen();
        return;
      case 9:
        if (auto* m = Find<IEquipOther>("EquipOther")) m->IsModeOn(), m->IsSkillActive();
        return;
      case 10:
        if (auto* m = Find<IEquipRefine>("EquipRefine")) m->IsOpen();
        return;
      case 11:
        if (auto* m = Find<IEquipSplit>("EquipSplit")) m->IsOpen();
        return;
      case 12:
        if (auto* m = Find<IStoneSplit>("StoneSplit")) m->IsOpen();
        return;
      case 13:
        if (auto* m = Find<IEquipSuitSystem>("EquipSuit")) {
          const uint32_t guid = item != nullptr ? static_cast<uint32_t>(item->GetGuid()) : n;
          m->IsItemOwned(guid, 0);
          m->FindItem(guid, 0, &a, &b, &c, n % 2 == 0);
        }
        return;
      case 14:
        if (auto* m = Find<IFightingCapabilitySystem>("FightingCapabilitySystem"))
          m->ComputeTotal(), m->CharacterPart(), m->EquipmentPart(), m->CategoryPart();
        return;
      case 15:
        if (auto* m = Find<IFightingCapabilitySystem>("FightingCapabilitySystem"))
          m->CategoryValue(n), m->EntriesPart();
        return;
      case 16:
        if (auto* m = Find<IFightingCapabilitySystem>("FightingCapabilitySystem"))
          m->ItemValue(item, n % 4, which / 24 % 4);
        return;
      case 17:
        if (auto* m = Find<IFightingCapabilitySystem>("FightingCapabilitySystem"))
          m->EntryValue(n, &a, &b, &c);
        return;
      case 18:
        if (auto* m = Find<IFightingCapabilitySystem>("FightingCapabilitySystem")) m->Refresh();
        return;
      case 19:
        if (auto* m = Find<IReputationSystem>("ReputationSystem")) m->GetValues(), m->FindRow(n);
        return;
      case 20:
        if (auto* m = Find<IHpMpContainer>("HpMpContainer"))
          m->GetBagSlot(), m->GetGoldNeed(static_cast<uint8_t>(n)), m->GetReserveCur(n);
        return;
      case 21:
        if (auto* m = Find<IEquipOther>("EquipOther")) m->CheckItem(0, cell.container, cell.cell);
        return;
      default:
        return;
    }
  }

  void ItemStep(Reader& in) {
    const std::string verb = kVerbs[in.U8() % std::size(kVerbs)];
    const Cell& a = m_cells[in.U8() % m_cells.size()];
    const Cell& b = m_cells[in.U8() % m_cells.size()];
    if (verb == "drop" || verb == "move")
      Call(verb.c_str(),
           {Number(a.container), Number(a.cell), Number(b.container), Number(b.cell)});
    else if (verb == "tooltip")  // with the cursor where the input puts it, on either side
      Call("tooltip",
           {Number(a.container), Number(a.cell), Number(static_cast<int8_t>(in.U8()) * 4),
            Number(static_cast<int8_t>(in.U8()) * 4)});
    else
      Call(verb.c_str(), {Number(a.container), Number(a.cell)});
  }

  // After every action: the replies are in, the stack is empty, no stopped module asked.
  void AfterAction() {
    m_scenario.Flush();
    m_scenario.Collect(false);
    m_scenario.ForgetErrors();
    Expect(lua_gettop(L) == 0, "an action leaves values on the script stack");
    const auto& requests = m_world.host.requests.requests;
    for (; m_requestsSeen < requests.size(); ++m_requestsSeen)
      Expect(m_stopped.count(requests[m_requestsSeen].sender) == 0 &&
                 m_released.count(requests[m_requestsSeen].sender) == 0,
             "a stopped module sent a request");
    lua_settop(L, 0);
  }

  void ListHostActions() {
    lua_getglobal(L, "host");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
        const std::string name = lua_tostring(L, -2);
        if (std::find(std::begin(kSetUp), std::end(kSetUp), name) == std::end(kSetUp))
          m_hostActions.push_back(name);
      }
      lua_pop(L, 1);
    }
    lua_settop(L, 0);
    std::sort(m_hostActions.begin(), m_hostActions.end());
  }

  // The world's cells: the list rows, those holding an item, then every cell of the dialogs'
  // containers.
  void ListCells() {
    // The character window's list rows (its widget number 1031), as cells its hooks answer.
    for (int row : {10, 110, 210, 310, 320, 330, 340, 350, 410, 420, 430, 440, 450, 10000})
      m_cells.push_back({1031, row});
    for (int pass = 0; pass < 2; ++pass) {
      for (int id : kContainers) {
        gearloom::standin::Container* c = m_world.host.tessen.ContainerAt(id);
        const int cells = c != nullptr ? c->CellCount() : 1;
        for (int cell = 0; cell < cells; ++cell) {
          const bool item = c != nullptr && c->cells[cell] != nullptr;
          if (pass == 0 ? item : !item && id != 1) m_cells.push_back({id, cell});
        }
      }
    }
  }

  struct Cell {
    int container, cell;
  };

  World m_world;
  Scenario m_scenario;
  lua_State* const L;
  std::vector<std::string> m_hostActions;
  std::vector<std::string> m_functions;
  std::vector<Cell> m_cells;
  std::map<int, Rule> m_rules;
  std::vector<std::string> m_handlers;
  int m_handled = 0, m_handlerDepth = 0;
  const bool m_trace = std::getenv("FUZZ_DIALOGS_TRACE") != nullptr;
  std::set<int> m_stopped, m_released;
  size_t m_requestsSeen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dialogs dialogs;
  dialogs.Run(data, size);
  return 0;
}
