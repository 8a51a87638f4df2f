-- Makes the dialog fuzz target's world and seeds from the bundled scenarios:
--
--   lua5.1 fuzz/dialogs/seeds.lua    (from the repository's top folder)
--
-- Each scenario runs with a `host` table whose functions record instead of acting. Its set-up
-- (templates, items, tables, images, skill and fighting records, attribute names) goes into
-- one world, fuzz/dialogs/world.lua, shared by every seed: an item whose cell another
-- scenario already holds moves to a free cell, and the scenario's actions on that cell follow
-- it. Everything else (the player's and the host's actions, script-function calls) is encoded
-- in the target's action language (fuzz_dialogs.cpp) as fuzz/corpus/fuzz_dialogs/seed-NAME.
-- The scenario's server is asked about every operation beforehand; what it answers unlike the
-- default server becomes a server rule at the start of the seed.

local SCENARIOS = "scenarios"
local WORLD = "fuzz/dialogs/world.lua"
local CORPUS = "fuzz/corpus/fuzz_dialogs"

-- The opcodes and value tags; the target reads them the same way.
local OP_HOST_NAMED, OP_CALL_NAMED, OP_RULE, OP_HANDLER = 0, 1, 5, 13
local TAG_NIL, TAG_FALSE, TAG_TRUE, TAG_INT8, TAG_INT32, TAG_DOUBLE, TAG_STRING, TAG_TABLE =
  0, 1, 2, 3, 4, 5, 6, 7
local RULE_DEFAULT, RULE_SILENT, RULE_ANSWER = 0, 1, 2
local SEG_RUN, SEG_ECHO = 0, 1

-- The host functions that build the world; every other one is an action.
local SETUP = { template = true, item = true, table = true, tableByName = true, image = true,
                skillRecord = true, skillRows = true, attrNames = true, fightEntry = true }
-- Host actions whose arguments at these positions are a (container, cell) pair.
local CELL_ARGS = { drop = { 1, 3 }, move = { 1, 3 }, use = { 1 }, tooltip = { 1 }, pick = { 1 },
                    useOn = { 1 }, drawCell = { 1 }, enter = { 1 }, hook14 = { 1 },
                    checkItem = { 1 }, units = { 1 }, cell = { 1 }, click = { 1 } }

-- ---- bytes ----

local function u8(v) return string.char(v % 256) end
local function u16(v) v = v % 65536 return string.char(v % 256, math.floor(v / 256)) end
local function i32(v)
  v = v % 4294967296
  local s = ""
  for _ = 1, 4 do
    s = s .. string.char(v % 256)
    v = math.floor(v / 256)
  end
  return s
end
-- A double as its 8 little-endian IEEE bytes.
local function f64(x)
  local sign = 0
  if x < 0 or (x == 0 and 1 / x < 0) then sign = 1 x = -x end
  local mantissa, exponent
  if x ~= x then
    mantissa, exponent = 2 ^ 51, 2047
  elseif x == math.huge then
    mantissa, exponent = 0, 2047
  elseif x == 0 then
    mantissa, exponent = 0, 0
  else
    local m, e = math.frexp(x)  -- x = m * 2^e, 0.5 <= m < 1
    exponent = e + 1022
    if exponent <= 0 then
      mantissa, exponent = x / 2 ^ -1074, 0
    else
      mantissa = (m * 2 - 1) * 2 ^ 52
    end
  end
  local bytes = {}
  for i = 1, 6 do
    bytes[i] = mantissa % 256
    mantissa = math.floor(mantissa / 256)
  end
  bytes[7] = (exponent % 16) * 16 + mantissa % 16
  bytes[8] = sign * 128 + math.floor(exponent / 16)
  return string.char(unpack(bytes))
end

local function value(v)
  local t = type(v)
  if t == "nil" then return u8(TAG_NIL) end
  if t == "boolean" then return u8(v and TAG_TRUE or TAG_FALSE) end
  if t == "number" then
    if v == math.floor(v) and v >= -128 and v <= 127 then return u8(TAG_INT8) .. u8(v) end
    if v == math.floor(v) and v >= -2147483648 and v <= 2147483647 then
      return u8(TAG_INT32) .. i32(v)
    end
    return u8(TAG_DOUBLE) .. f64(v)
  end
  if t == "string" then
    assert(#v < 65536, "a string argument longer than 65535 bytes")
    return u8(TAG_STRING) .. u16(#v) .. v
  end
  if t == "table" then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
      if type(a) == type(b) then return a < b end
      return type(a) == "number"
    end)
    assert(#keys < 256, "a table argument with more than 255 fields")
    local out = { u8(TAG_TABLE), u8(#keys) }
    for _, k in ipairs(keys) do
      out[#out + 1] = value(k)
      out[#out + 1] = value(v[k])
    end
    return table.concat(out)
  end
  error("an argument of type " .. t .. " cannot be encoded")
end

local function arguments(args, n)
  assert(n < 256, "more than 255 arguments")
  local out = { u8(n) }
  for i = 1, n do out[#out + 1] = value(args[i]) end
  return table.concat(out)
end

local function named(op, name, args, n)
  return u8(op) .. u8(#name) .. name .. arguments(args, n)
end

-- ---- Lua source of the world ----

local function source(v, indent)
  local t = type(v)
  if t == "string" then return string.format("%q", v):gsub("\\\n", "\\n") end
  if t == "number" then
    if v == math.floor(v) and math.abs(v) < 2 ^ 53 then return string.format("%d", v) end
    return string.format("%.17g", v)
  end
  if t ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == "number"
  end)
  local parts = {}
  for _, k in ipairs(keys) do
    local key = type(k) == "string" and k:match("^[%a_][%w_]*$") and k or
                "[" .. source(k) .. "]"
    parts[#parts + 1] = key .. " = " .. source(v[k])
  end
  return "{ " .. table.concat(parts, ", ") .. " }"
end

-- Adds b's fields to a (into nested tables too); a keeps its own where both have one.
local function merge(a, b, what)
  for k, v in pairs(b) do
    if a[k] == nil then
      a[k] = v
    elseif type(a[k]) == "table" and type(v) == "table" then
      merge(a[k], v, what)
    elseif a[k] ~= v then
      io.stderr:write(what .. ": " .. tostring(k) .. " differs from another scenario's; the first is kept\n")
    end
  end
end

-- ---- the world ----

local world = { lines = {}, templates = {}, cells = {}, tables = {}, images = {}, once = {} }

-- The first free cell of a container from `from` on (bag cells above the scenarios' own).
local CAPACITY = { [1] = 120, [3] = 17, [30] = 17, [2] = 32, [8] = 17, [67] = 17, [95] = 16 }
local function freeCell(container, from)
  for cell = from, (CAPACITY[container] or 8) - 1 do
    if not world.cells[container .. ":" .. cell] then return cell end
  end
  error("no free cell left in container " .. container)
end

-- Adds a scenario's set-up call; returns the cell map entry for an item.
local function addSetup(scenario, name, args, n)
  local line = "host." .. name .. "("
  local parts = {}
  for i = 1, n do parts[i] = source(args[i]) end
  line = line .. table.concat(parts, ", ") .. ")"
  if name == "template" then
    local id = args[1].id
    local known = world.templates[id]
    if known then
      -- One template for both: the fields of either, the first scenario's where they differ.
      merge(known, args[1], scenario .. ": template " .. id)
      return
    end
    world.templates[id] = args[1]
    world.lines[#world.lines + 1] = function() return "host.template(" .. source(args[1]) .. ")" end
    return
  elseif name == "item" then
    local item = {}
    for k, v in pairs(args[1]) do item[k] = v end
    -- An inline template is declared once, then the item names it.
    if type(item.template) == "table" then
      addSetup(scenario, "template", { item.template }, 1)
      item.template = item.template.id
    end
    local container, cell = item.container or 1, item.cell
    local key = container .. ":" .. cell
    local moved = cell
    if world.cells[key] then moved = freeCell(container, container == 1 and 60 or 0) end
    item.cell = moved
    world.cells[container .. ":" .. moved] = scenario
    world.lines[#world.lines + 1] = "host.item(" .. source(item) .. ")"
    return container, cell, moved
  elseif name == "table" or name == "tableByName" then
    local id = name .. ":" .. tostring(args[1])
    local known = world.tables[id]
    if known then
      -- Rows of the same key are one row with the fields of both; other rows are added.
      for _, row in ipairs(args[2]) do
        local into
        for _, r in ipairs(known) do
          if type(r) == "table" and type(row) == "table" and r.key == row.key then into = r end
        end
        if into then merge(into, row, scenario .. ": " .. id .. " row " .. tostring(row.key))
        else known[#known + 1] = row end
      end
      return
    end
    world.tables[id] = args[2]
    local tableName = args[1]
    world.lines[#world.lines + 1] = function()
      return "host." .. name .. "(" .. source(tableName) .. ", " .. source(args[2]) .. ")"
    end
    return
  else
    if world.once[line] then return end
    world.once[line] = true
  end
  world.lines[#world.lines + 1] = line
end

-- ---- the server's rules ----

-- What the scenario's server answers unlike the default one, as rules by operation (a buffer
-- message's type is 256 on).
local function serverRules(server)
  local rules = {}
  if type(server) ~= "function" then return rules end
  local function request(op, base)
    local bytes = { op }
    for i = 2, 138 do bytes[i] = (base + i) % 256 end
    return string.char(unpack(bytes))
  end
  for key = 0, 511 do
    local op, path = key % 256, key >= 256 and "buffer" or nil
    local services = path and { 0 } or {}
    if not path then for s = 0, 255 do services[#services + 1] = s end end
    for _, service in ipairs(services) do
      local ok, a = pcall(server, service, request(op, 0), path)
      local ok2, b = pcall(server, service, request(op, 60), path)
      if ok and ok2 then
        local rule
        if a == nil then
          rule = { kind = RULE_SILENT }
        elseif type(a) == "table" and type(b) == "table" then
          local data, data2 = a.data or "", b.data or ""
          if a.result ~= 0 or a.op ~= op or data ~= "" then
            -- A byte that follows the request's is an echo of the request byte it equals.
            local segs = {}
            for i = 1, #data do
              local x, y = data:byte(i), data2:byte(i)
              if x ~= y then
                segs[#segs + 1] = { SEG_ECHO, x - 1 }
              else
                local last = segs[#segs]
                if last and last[1] == SEG_RUN and last[3] == x and last[2] < 255 then
                  last[2] = last[2] + 1
                else
                  segs[#segs + 1] = { SEG_RUN, 1, x }
                end
              end
            end
            rule = { kind = RULE_ANSWER, result = a.result or 0, op = a.op or op, segs = segs }
          end
        end
        if rule then
          rules[#rules + 1] = { key = key, rule = rule }
          break
        end
      end
    end
  end
  return rules
end

local function encodeRule(key, rule)
  local out = { u8(OP_RULE), u16(key), u8(rule.kind) }
  if rule.kind == RULE_ANSWER then
    out[#out + 1] = u16(rule.result)
    out[#out + 1] = u8(rule.op)
    out[#out + 1] = u8(#rule.segs)
    for _, s in ipairs(rule.segs) do
      out[#out + 1] = u8(s[1]) .. u8(s[2]) .. u8(s[3] or 0)
    end
  end
  return table.concat(out)
end

-- ---- one scenario ----

-- What a recorded call returns: a number to arithmetic and text, 0 in every field, no rows.
local anything = setmetatable({}, {})
do
  local mt = getmetatable(anything)
  local function zero() return 0 end
  mt.__index = function() return 0 end
  mt.__concat = function(a, b)
    return (a == anything and "0" or tostring(a)) .. (b == anything and "0" or tostring(b))
  end
  mt.__add, mt.__sub, mt.__mul, mt.__div, mt.__unm = zero, zero, zero, zero, zero
  mt.__tostring = function() return "0" end
  mt.__call = function() return anything end
end

local function record(path, scenario)
  local actions = {}
  local cellMap = {}  -- "container:cell" -> the world's cell
  local host = {}
  local function map(container, cell)
    local moved = cellMap[tostring(container) .. ":" .. tostring(cell)]
    return moved or cell
  end
  setmetatable(host, { __index = function(_, name)
    return function(...)
      local n = select("#", ...)
      local args = { ... }
      if SETUP[name] then
        local container, cell, moved = addSetup(scenario, name, args, n)
        if container then cellMap[container .. ":" .. cell] = moved end
        return
      end
      if name == "note" then return end
      for _, at in ipairs(CELL_ARGS[name] or {}) do
        args[at + 1] = map(args[at], args[at + 1])
      end
      -- Bag cells given alone: the healing reservoir's, and the one a put-on names.
      if name == "heal" then args[1] = map(1, args[1]) end
      if name == "call" and args[2] == "RequestSlotOp" then args[3] = map(1, args[3]) end
      actions[#actions + 1] = named(OP_HOST_NAMED, name, args, n)
      if name == "listRow" then return {} end
      if name == "cell" then return 0, 0 end
      return 0
    end
  end })
  -- Script functions: any global the scenario does not define is one of the modules'.
  local env = setmetatable({ host = host }, { __index = function(_, name)
    local g = _G[name]
    if g ~= nil then return g end
    return function(...)
      local n = select("#", ...)
      actions[#actions + 1] = named(OP_CALL_NAMED, name, { ... }, n)
      return anything, anything
    end
  end })
  local chunk = assert(loadfile(path))
  setfenv(chunk, env)
  chunk()
  local main = actions
  -- The scenario's handlers (its global functions): what each does when its event comes.
  local handlers = {}
  local globals = {}
  for name, f in pairs(env) do
    if type(f) == "function" and type(name) == "string" then globals[#globals + 1] = name end
  end
  table.sort(globals)
  for _, name in ipairs(globals) do
    -- Called with one value first, as most events pass one; then with none to four.
    local body = ""
    for _, n in ipairs({ 1, 0, 2, 3, 4 }) do
      actions = {}
      pcall(env[name], unpack({ anything, anything, anything, anything }, 1, n))
      body = table.concat(actions)
      if body ~= "" then break end
    end
    if body ~= "" and #name < 256 and #body < 65536 then
      handlers[#handlers + 1] = u8(OP_HANDLER) .. u8(#name) .. name .. u16(#body) .. body
    end
  end
  actions = main
  local rules = serverRules(rawget(host, "server"))
  -- The answer most operations of a path get is that path's rule (key 65535 for service
  -- requests, 65534 for buffer messages); the others follow it.
  local out = {}
  for group = 0, 1 do
    local byKey, counts, encoded = {}, {}, {}
    for _, r in ipairs(rules) do
      if math.floor(r.key / 256) == group then
        local e = encodeRule(0, r.rule)
        byKey[r.key] = e
        encoded[e] = r.rule
      end
    end
    local none = encodeRule(0, { kind = RULE_DEFAULT })
    for key = group * 256, group * 256 + 255 do
      local e = byKey[key] or none
      counts[e] = (counts[e] or 0) + 1
    end
    local common, most = none, 0
    for e, c in pairs(counts) do
      if c > most or (c == most and e < common) then common, most = e, c end
    end
    if common ~= none then out[#out + 1] = encodeRule(65535 - group, encoded[common]) end
    for key = group * 256, group * 256 + 255 do
      local e = byKey[key] or none
      if e ~= common then
        out[#out + 1] = encodeRule(key, encoded[e] or { kind = RULE_DEFAULT })
      end
    end
  end
  for _, h in ipairs(handlers) do out[#out + 1] = h end
  for _, a in ipairs(actions) do out[#out + 1] = a end
  return table.concat(out)
end

-- ---- all of them ----

local names = {}
for line in io.popen('ls "' .. SCENARIOS .. '"'):lines() do
  local name = line:match("^(.+)%.lua$")
  if name then names[#names + 1] = name end
end
table.sort(names)
os.execute('mkdir -p "' .. CORPUS .. '"')
for _, name in ipairs(names) do
  local seed = record(SCENARIOS .. "/" .. name .. ".lua", name)
  local f = assert(io.open(CORPUS .. "/seed-" .. name, "wb"))
  f:write(seed)
  f:close()
  print(string.format("%-18s %5d bytes", name, #seed))
end
local f = assert(io.open(WORLD, "wb"))
f:write("-- The dialog fuzz target's world, made by fuzz/dialogs/seeds.lua from the bundled\n")
f:write("-- scenarios' set-ups; made again, not edited, when a scenario changes.\n")
for _, line in ipairs(world.lines) do
  f:write(type(line) == "function" and line() or line, "\n")
end
f:close()
print(string.format("world: %d set-up calls", #world.lines))
