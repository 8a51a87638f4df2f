-- Reputation: the reputation table, updates from the server that cross levels, and the level
-- texts other host code asks for.

-- The messages the transcript names.
host.messages{ [22400] = "reputation changed", [22401] = "reputation level reached" }
local function row(id, name, attr, levels)
  local r = { size = 1552, key = id, bytes = {}, ints = { [1320] = attr } }
  for i = 1, #name do r.bytes[3 + i] = name:byte(i) end
  for k, level in ipairs(levels) do
    local at = 1372 + 36 * (k - 1)
    for i = 1, #level[1] do r.bytes[at + i - 1] = level[1]:byte(i) end
    r.ints[at + 32] = level[2]
  end
  return r
end
host.tableByName("zy3_reputation.bin", {
  row(7, "Valor", 55, { { "Stranger", 100 }, { "Known", 300 }, { "Friend", 600 },
                        { "Honoured", 1000 }, { "Exalted", 1500 } }),
})

-- A kind-20 record: s16 index at 1, s32 value at 3.
local function update(index, value)
  local b = { 20, index % 256, math.floor(index / 256) % 256 }
  for i = 0, 3 do b[4 + i] = math.floor(value / 256 ^ i) % 256 end
  return host.record(string.char(unpack(b)))
end

update(7, 250)   -- crosses 100
update(7, 700)   -- crosses 300 and 600: only the highest level is announced
update(7, 700)   -- unchanged: posted, nothing shown
update(7, 1600)  -- crosses 1000 to the top level
update(7, 250)   -- a fall: no level
update(100, 5)   -- outside the hundred values: ignored

for _, value in ipairs{ 300, 350, 99, 1600, -20 } do
  host.call("ReputationSystem", "GetLevelText", 7, value)
end
host.call("ReputationSystem", "GetValue", 7)
host.call("ReputationSystem", "GetRowAttr", 7)
