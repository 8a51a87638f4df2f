-- Fighting capability: the character window's score and its breakdown. The player wears a
-- blade with a gem, has two fighting entries, skill rows and two group members; a trigger
-- event computes the score, the list is walked through its layout and path hooks and every
-- row is drawn, then the score digits, a row-110 cell hovered twice and the score from the
-- script.

local function valueRows(values, offset)
  local rows = {}
  for i, v in ipairs(values) do rows[i] = { size = offset + 4, ints = { [offset] = v } } end
  return rows
end

-- The character: level 45, fighting values 2000 (one point per 20) and 12: 157.
host.player{ level = 45 }
host.fightValues{ a = 2000, b = 12 }

-- The blade: quality 2 (row 1: 40), grade 1 (row 1: 25), level 2 (row 2: 10), enhancement 6,
-- and one socket holding a gem of level 3 (row 3: 300): 381.
host.tableByName("FightCapability.Grade1", valueRows({ 0, 40 }, 1))
host.tableByName("FightCapability.Grade2", valueRows({ 0, 25 }, 1))
host.tableByName("FightCapability.EquipLevel", valueRows({ 0, 0, 10 }, 1))
host.tableByName("FightCapability.Gem", valueRows({ 0, 0, 0, 300 }, 1))
host.template{ id = 7100, kind = 7, name = "Ruby", level = 3 }
host.item{ container = 3, cell = 0,
           template = { id = 5100100, kind = 2, name = "Ashwood Blade" },
           equip = { level = 2, enhancement = 6, sockets = { { hole = 0, gem = 7100 } } },
           traits = { quality = 2, grade = 1, condition = 1, equipPos = 0 } }

-- Skill rows: category 0 keys 5, 7, 9 (3 + 21), category 6 keys 4, 4 (8), category 2 key 5
-- (its table row: 300): 332.
host.tableByName("FightCapability.Category2", { { size = 6, words = { [0] = 5 }, ints = { [2] = 300 } } })
host.skillRows(0, { 5, 7, 9 })
host.skillRows(6, { 4, 4 })
host.skillRows(2, { 5 })

-- Two entries. Ember Hound: sub-count row 2 (200), levels 7 - 2 + 1, stats 100 (range 20),
-- record 50, power 1000, attributes 122 = 3 (11) and 121 = 1 (13), bonus 6 x 2 + 7 x 4: 1340.
-- Frost Wisp (a 349 series id ending in 345: the extra part): row 2 (200), levels 3 - 1,
-- stats 200 (no range holds it: the last row, 20), power 800: 1022.
host.tableByName("FightCapability.SubCount", valueRows({ 0, 100, 200, 300 }, 1))
host.tableByName("FightCapability.Range", {
  { size = 12, ints = { [0] = 0, [4] = 99, [8] = 10 } },
  { size = 12, ints = { [0] = 100, [4] = 199, [8] = 20 } } })
host.tableByName("FightCapability.Attr122", valueRows({ 0, 0, 11 }, 1))
host.tableByName("FightCapability.Attr121", valueRows({ 0, 13 }, 1))
host.fightEntry{ index = 0, id = 12300001, name = "Ember Hound", parts = 2, partLevels = 7,
                 stats = { 10, 20, 30, 40 }, record = 50, power = 1000, attr121 = 1,
                 attr122 = 3, bonus = { 5, 6, 7 } }
host.fightEntry{ index = 1, id = 34900345, name = "Frost Wisp", parts = 1, partLevels = 3,
                 stats = { 200, 0, 0, 0 }, power = 800 }

-- Two group members. Rin: grade 3 (4), level 12, a 388 series id ending in 077, sockets whose
-- keys end in 201 (2) and 501 (nothing): 95. Tomas: grade 2 (2), level 8, id ending in 42: 52.
host.tableByName("FightCapability.GroupSocket", { { size = 8, key = 1201 }, { size = 8, key = 7501 } })
host.item{ container = 30, cell = 0,
           template = { id = 9001, kind = 1, memberName = "Rin", memberGrade = 3 },
           state = { memberLevel = 12, memberSocketCount = 2, memberSocketIds = { 1201, 7501 },
                     memberId = 38800077 } }
host.item{ container = 30, cell = 1,
           template = { id = 9002, kind = 1, memberName = "Tomas", memberGrade = 2 },
           state = { memberLevel = 8, memberId = 12300042 } }

-- The panel's widgets: the list at (100, 50), row 110's origin at (230, 130), and the digits
-- widget showing the same score.
local LIST = "CharacterDlg.FightCapability.List"
host.widget{ path = LIST, id = 1031, x = 100, y = 50, w = 243, h = 400,
             properties = { { id = 224, index = 110, value = 230 }, { id = 225, index = 110, value = 130 } } }
host.widget{ path = "CharacterDlg.FightCapability.Digits", id = 1230,
             properties = { { id = 304, value = 3379 } } }
host.cursorPos(640, 480)
host.image("res/uires/fightcapability/Digits.gsa", 15, 22, 10)

-- A change to the worn equipment: the score is computed and the list rebuilt.
host.event(5200, 2)

-- The list as the host walks it: from the root, each row's layout, children and path, and
-- each row drawn (the heading and entry rows with their open marker).
local function walk(id)
  local children = host.listRow(LIST, id)
  if id ~= -1 then host.drawCell(1031, id, { x = 0, y = 0, w = 243, h = 66 }, 0x10) end
  for _, child in ipairs(children) do walk(child) end
end
walk(-1)

-- The score: 157 + 381 + 332 + 2362 + 147.
host.drawCell(1031, 10000, { x = 0, y = 0, w = 200, h = 30 })
host.drawCell(1230, 0, { x = 0, y = 40, w = 200, h = 30 })

-- The first cell of row 110, twice: the second answer comes from the cache.
host.tooltip(1031, 110, 180, 85)
host.tooltip(1031, 110, 185, 88)

host.note("score " .. lua_FightingCapability_GetTotal())
