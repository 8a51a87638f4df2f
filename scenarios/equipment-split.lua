-- The split dialogs: at NPC service 61 the refine split opens; the player drags a blade of
-- refine level 5 into it, sees the refine stone it gives back (three of them), presses the
-- confirm button and the server's success empties the dialog. Then at service 60 the material
-- split: the other blade, used from the bag, shows its two products, and is split too.

-- The blade may be refine-split (template byte 765) and has split key 7 (byte 866).
host.template{ id = 1200300, kind = 2, name = "Iron Blade", refineSplit = 1, splitKey = 7 }
host.template{ id = 20500010, kind = 17, name = "Refine Stone" }
host.template{ id = 20600001, kind = 17, name = "Iron Ore" }
host.template{ id = 20600002, kind = 17, name = "Leather" }
host.item{ cell = 4, template = 1200300, traits = { refineLevel = 5 } }
host.item{ cell = 5, template = 1200300 }
host.units(1)
-- No exchange dialog is about: its gate stays shut, so it takes no bag item used.
host.gate(false)
-- Split row 7: products {Iron Ore x3, Leather x1}, the refine stone, 3 stones at level 5.
host.table(60, { { size = 61, key = 7,
                   ints = { [1] = 20600001, [7] = 20600002, [25] = 20500010 },
                   words = { [5] = 3, [11] = 1, [37] = 3 } } })

function OnEquipSplitUpdateUI(a, b, stones)
  host.note("refine stones " .. stones)
end

host.note("the refine split")
host.npc(61)
lua_EquipSplit_OpenUI(0)
host.move(1, 4, 1513, 0)
host.drawCell(1513, 0)
host.drawCell(1514, 0)
host.button(66201)
lua_EquipSplit_CloseUI(0)

host.note("the material split")
host.npc(60)
lua_EquipSplit_OpenUI(1)
host.use(1, 5)
host.note("sockets " .. lua_EquipSplit_GetEquipCardNum(1))
host.drawCell(1516, 0)
host.drawCell(1516, 1)
host.button(66202)
lua_EquipSplit_CloseUI(1)
