-- Equipment suits: the server lists two suits after login; the player selects the second,
-- drops an armour from the bag on its position, looks at the dressed figure, saves and
-- renames the suit, binds it to shortcut slot 9 and puts it on from there.

-- Little-endian fields of the server's messages.
local function u8(v) return string.char(v % 256) end
local function u32(v)
  local s = ""
  for _ = 1, 4 do
    s = s .. string.char(v % 256)
    v = math.floor(v / 256)
  end
  return s
end
local function pad(s, n) return s .. string.rep("\0", n - #s) end
-- SuitItemRecord: position, template id, guid (low half first).
local function suitItem(position, template, guid)
  return u8(position) .. u32(template) .. u32(guid) .. u32(0)
end
-- SuitListRecord, 255 bytes: index, 32-byte name, item count, the items.
local function suitRecord(index, name, items)
  return pad(u8(index) .. pad(name, 32) .. u8(#items) .. table.concat(items), 255)
end

host.player{ level = 60, appearanceA = 3, appearanceB = 7 }
host.template{ id = 5101, kind = 2, name = "Iron Helm" }
host.template{ id = 5102, kind = 2, name = "Iron Mail" }
host.template{ id = 5103, kind = 2, name = "Swift Boots" }
host.item{ cell = 3, template = 5101, guid = 1001, bound = 1,
           traits = { equipPos = 0, tooltip = "Iron Helm" } }
host.item{ cell = 4, template = 5102, guid = 1002, traits = { equipPos = 2, refineLevel = 4 } }
host.item{ container = 3, cell = 5, template = 5103, guid = 1003, traits = { equipPos = 5 } }

-- Suit 0 holds the worn boots; suit 1 the helm and a ring of a template this client does not
-- know, which the preview cannot show but the suit keeps.
host.note("the server lists the suits")
host.serverMessage("\0\0" .. u8(8) .. u32(37) .. u8(2) ..
                   suitRecord(0, "Hunt", { suitItem(5, 5103, 1003) }) ..
                   suitRecord(1, "Court", { suitItem(0, 5101, 1001), suitItem(7, 5999, 1004) }))

host.note("select suit 2 and put the armour into it")
lua_EquipSuit_Select(1)
host.drop(1, 4, 67, 2)
host.draw(39, 1, "SuitAvatar", { x = 100, y = 40, w = 120, h = 200 })

host.note("save and rename it; the server confirms the name")
lua_EquipSuit_Save()
lua_EquipSuit_Rename("Dawn")
host.serve()
host.drawCell(69, 1, { x = 10, y = 300, w = 40, h = 40 })
host.tooltip(69, 1)

host.note("bind it to shortcut slot 9 and put it on from there")
host.call("EquipSuit", "BindShortcut", 9, 1)
host.drawCell(2, 9, { x = 200, y = 500, w = 36, h = 36 })
host.use(2, 9)
host.note("done")
