-- Embroidery on a timed robe: the split service shows the robe's time left, its holes (one
-- embroidered, one opened) are read by the scripts, a rubbing stone carrying the embroidered
-- attribute is refused on it and taken on a second robe with hours left, and the expired robe
-- is refused.

host.template{ id = 60020001, kind = 2, name = "Timed Robe", equipSort = 6, fashionValue = 9,
               timeLimited = 1 }
host.template{ id = 20721001, kind = 1, name = "Rubbing Stone", class = 58, subtype = 212 }
-- Two days and a second left (shown as 3 days); hole 0 embroidered with attribute 62 (300), hole 1 opened.
host.item{ cell = 113, template = 60020001,
           state = { equipTimed = 1, equipSecondsLeft = 172801, holeCount = 2,
                     holeEntries = { { hole = 0, state = 2, attribute = 62, value = 300 },
                                     { hole = 1, state = 1 } } } }
-- Three hours left, no holes; and one that has expired.
host.item{ cell = 114, template = 60020001, state = { equipTimed = 1, equipSecondsLeft = 10800 } }
host.item{ cell = 115, template = 60020001, state = { equipTimed = 1, equipSecondsLeft = 0 } }
host.item{ cell = 116, template = 20721001, state = { rubAttribute = 62, rubValue = 250 } }

host.note("the split service: the robe's time left")
host.npc(105)
host.use(1, 113)
host.use(1, 114)
host.use(1, 115)
lua_EquipEmbroider_SetMode(-1)

host.note("the holes as the scripts read them")
host.npc(107)
host.drop(1, 113, 7, 0)
local hole = lua_EquipEmbroider_GetHoleInfo(0)
host.tooltip(1, 113)
host.drawCell(7, 0)
lua_EquipEmbroider_SetMode(-1)

host.note("the rubbing stone: refused where its attribute is embroidered, taken elsewhere")
lua_EquipEmbroider_ToggleStatus(0)
host.pick(1, 116)
host.useOn(1, 113)
host.cancelPick()
host.pick(1, 116)
host.useOn(1, 115)
host.cancelPick()
host.pick(1, 116)
host.useOn(1, 114)
host.cancelPick()
host.note("done")
