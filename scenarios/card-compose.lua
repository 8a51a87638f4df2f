-- Card composing: the panel opens in mode 1, the player puts in four identical wolf cards, two
-- from one stack by dragging and two by using them, with a compose charm in the bag; the
-- panel shows the preview, the cost and the info table, one compose plays its animation
-- through every phase and succeeds, and the scripts confirm it.

-- The messages the transcript names.
host.messages{ [20109] = "composed" }

-- The animation's images, as the stand-in's image library loads them: six frames each, the
-- success ten, so that its after-glow starts while it still plays.
local DIR = "Res\\UIRes\\ExEquipDlg\\"
for _, name in ipairs{ "cardcomposeglow", "cardcomposestart", "cardcomposefinish2",
                       "cardcomposeafter", "cardcomposework", "cardcomposefail",
                       "cardcomposefinish1" } do
  host.image(DIR .. name .. ".gsa", 80, 40, 6)
end
host.image(DIR .. "cardcomposesuccess.gsa", 80, 40, 10)
host.widget(57, 100, 200, 80, 60)
host.widget(58, 100, 260, 80, 60)

-- Level 5 wolf cards with two attributes {id, type, value}: {3, 1, 40} and {9, 2, 15}. Their
-- preview base 310052 names the preview row and template 3100520 (unbound).
local CARD_ATTRS = { cardAttrCount = 2, cardAttrs = { { attribute = 3, type = 1, value = 40 },
                                                     { attribute = 9, type = 2, value = 15 } } }
host.template{ id = 3100510, kind = 7, name = "Wolf Card", level = 5, previewBase = 310052 }
host.template{ id = 3100520, kind = 7, name = "Greater Wolf Card", level = 6 }
host.template{ id = 21400005, kind = 1, name = "Compose Charm", level = 5, subtype = 112 }
host.item{ cell = 10, template = 3100510, count = 2, state = CARD_ATTRS }
host.item{ cell = 11, template = 3100510, state = CARD_ATTRS }
host.item{ cell = 12, template = 3100510, state = CARD_ATTRS }
host.item{ cell = 30, template = 21400005, count = 3 }
host.table(10, { { size = 8, key = 3100520 } })
host.table(19, { { size = 20, key = 5, ints = { [4] = 2000 } } })

-- The family skill behind the info table: level 3, whose record costs 300 points and has a
-- flat and a per-mille modifier of discount 5125.
host.counters{ value = 120, level = 3, points = 45 }
host.skillRecord(38947003, { cost = 300, entries = { { id = 5125, type = 1, value = 50 },
                                                    { id = 5125, type = 2, value = 100 } } })

function OnUpdateEquipCompose(text)
  host.note("cost " .. lua_CardCompose_GetCost())
end
function OnDoCardCompose()
  host.note("composed")
end

host.open("EquipCardCompose", 1)
host.note("two cards from the stack of two; a third is not taken, dropped twice")
host.drop(1, 10, 7, 0)
host.drop(1, 10, 7, 1)
host.drop(1, 10, 7, 2)
host.drop(1, 10, 7, 2)
host.note("two cards used")
host.use(1, 11)
host.use(1, 12)
host.drawCell(7, 4)
host.tooltip(7, 4)

local info = lua_CardCompose_GetInfo()
host.note(string.format("info: points %d, cost %d, flat %d, per mille %d, value %d, level %d",
                        info.composePoints, info.composeCost, info.composeFlat,
                        info.composePerMille, info.composeValue, info.composeLevel))

host.note("compose")
lua_CardCompose_Start(true, 0)
host.draw({ 57, 58 }, 120)
host.note("idle " .. lua_CardCompose_IsIdle())

lua_CardCompose_Confirm()
