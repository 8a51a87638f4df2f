-- Attribute transfer: the NPC's transfer service opens the dialog; the player uses an old
-- equipment of quality 2 and its successor of quality 0 in the bag, the server sends the
-- preview, the transfer needs 3 + 5 quality scrolls, the player takes bound scrolls first and
-- confirms, and the server's success empties the two equipment cells.

host.template{ id = 5001, kind = 2, name = "Old Mail" }
host.template{ id = 5002, kind = 2, name = "New Mail" }
host.template{ id = 20732010, kind = 1, name = "Quality Scroll" }
host.item{ cell = 4, template = 5001, equip = { quality = 2 } }
host.item{ cell = 9, template = 5002, equip = { quality = 0 } }
host.units(1)
-- Table 84: old 5001 may pass its attributes to 5002; quality steps 0 and 1 take 3 and 5
-- scrolls.
host.table(84, { { size = 11, key = 5001, ints = { [4] = 5002 }, bytes = { [9] = 3, [10] = 5 } } })
-- What the item host's search finds: two scroll entries.
host.scrolls{ found = true, entries = { 0x01ff1e08, 0x01ff1f00 } }

-- The server previews the new equipment with its attributes carried over (a state whose
-- byte 16 + 10, the quality, is 2) and succeeds at every transfer.
function host.server(service, request)
  if request:byte(1) == 26 then
    return { result = 0, op = 26, data = string.rep("\0", 26) .. "\2" .. string.rep("\0", 230) }
  end
  return { result = 0, op = request:byte(1) }
end

-- The dialog's scripts.
function OnOpenEquipMergeDlg(...)
  if select("#", ...) == 1 then lua_EquipAttrMerge_OpenUI() end
end
function OnUpdateNeedCharm(need) host.note("needed: " .. need) end

host.npc(121)
host.use(1, 4)
host.use(1, 9)
host.drawCell(1650, 2)
host.event(2600, 1301, 66301)   -- the transfer button
host.choose(-1, 1)              -- bound scrolls first
host.confirm(-1, 1)
host.drawCell(1650, 0)
lua_EquipAttrMerge_CloseUI()
