// The `host` table: its functions from each file's list, the runner's own Lua code that
// completes it, and the helpers the functions share.
#include "HostTable.h"

#include "Transcript.h"

namespace gearloom {
namespace standin {

const char kPreludeName[] = "=host";
const char kPrelude[] = R"lua(
-- Precompiled chunks are not loaded: Lua 5.1 runs their bytecode unchecked.
do
  local loadstring, load, type, error = loadstring, load, type, error
  local BINARY = "^\27"
  function _G.loadstring(text, name)
    if type(text) == "string" and text:find(BINARY) then
      return nil, "precompiled chunks are not loaded"
    end
    return loadstring(text, name)
  end
  function _G.load(reader, name)
    local first = true
    return load(function()
      local piece = reader()
      if first and type(piece) == "string" and piece ~= "" then
        first = false
        if piece:find(BINARY) then error("precompiled chunks are not loaded") end
      end
      return piece
    end, name)
  end
  local function source(path)
    local file = type(path) == "string" and io.open(path, "rb")
    if not file then return nil, "cannot open " .. tostring(path) end
    local text = file:read("*a")
    file:close()
    if text:find(BINARY) then return nil, "precompiled chunks are not loaded" end
    return loadstring((text:gsub("^#[^\n]*", "")), "@" .. path)
  end
  _G.loadfile = source
  function _G.dofile(path)
    local chunk, message = source(path)
    if not chunk then error(message, 2) end
    return chunk()
  end
end

-- The default server: every request succeeds, answered with its own operation code. The
-- reservoir's messages are answered as {2700, 121}: its put-on (operation 2, with the cell)
-- and automatic refill (1), the NPC's take-off and refill (type 31, 3 and 4); its switch
-- request with a kind-55 record {2700, 15} of the new switch.
function host.server(service, request, path)
  if path == nil then return { result = 0, op = request:byte(1) } end
  local op = request:byte(1)
  if path == "buffer" and service == 121 and (op == 1 or op == 2) then
    return { result = 0, op = op, data = op == 2 and request:sub(2, 2) or nil }, 121
  end
  if path == "buffer" and service == 31 and op == 100 and request:byte(6) == 121 and
     (request:byte(7) == 3 or request:byte(7) == 4) then
    return { result = 0, op = request:byte(7) }, 121
  end
  if path == "switch" then
    return string.char(55, 1, 0, request:byte(5) ~= 0 and 1 or 0), 15
  end
  return { result = 0, op = op }
end
-- The default packet server: a RenameSuit (36) is confirmed with server message 36.
function host.packetServer(type, message)
  if message:byte(1) == 36 then return "\0\0\8\36\0\0\0" end
  return nil
end
)lua";

void SetHostTable(Scenario* s) {
  lua_State* L = s->L;
  static const luaL_Reg* const kLists[] = {kEventActions, kItemActions, kDataActions,
                                           kInterfaceActions, kCharacterActions};
  lua_newtable(L);
  for (const luaL_Reg* list : kLists) {
    for (const luaL_Reg* f = list; f->name != nullptr; ++f) {
      lua_pushlightuserdata(L, s);
      lua_pushcclosure(L, f->func, 1);
      lua_setfield(L, -2, f->name);
    }
  }
  lua_setglobal(L, "host");
}

int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub, Param p1,
            Param p2, Param p3, Param p4) {
  s->Line(line);
  const int r = s->host.core.manager.Deliver(event, sub, p1, p2, p3, p4);
  s->Result(r);
  lua_pushinteger(L, r);
  return 1;
}

int Deliver(lua_State* L, Scenario* s, const char* what, EventPair pair, Param p1, Param p2) {
  return Deliver(L, s, std::string(what) + " " + Word(p1) + (p2 != 0 ? " " + Word(p2) : ""),
                 pair.event, pair.sub, p1, p2);
}

std::string CellText(int container, int cell) {
  return std::to_string(container) + ":" + std::to_string(cell);
}

int Played(lua_State* L, Scenario* s, int result) {
  s->Result(result);
  lua_pushinteger(L, result);
  return 1;
}

}  // namespace standin
}  // namespace gearloom
