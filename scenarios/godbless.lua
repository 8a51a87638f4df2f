-- God-bless casting: the NPC's service opens the dialog; the player uses a bound blade whose
-- template takes charms of kind 197, so the bound charm is taken without asking; the cast
-- costs 1000 money, the server rolls one new attribute, and a second after the effect starts
-- the next draw of the cell shows it beside the blade's current one. The second button asks
-- the server to act on the rolled attribute.

-- The blade: charm kind 197, attribute-range rows 700 and 701 of table 73; its record holds
-- one attribute: 7, type 1, value 90.
host.template{ id = 30020001, kind = 2, name = "Ashwood Blade", blessCharmKind = 197,
               blessRangeKeys = { 700, 701 } }
host.item{ cell = 3, template = 30020001, bound = 1,
           equip = { blessCount = 1, bless = { { attribute = 7, type = 1, value = 90 } } } }
-- The charms: the bound one in the bag, and the template named by the charm text.
host.template{ id = 20497011, kind = 1, name = "Bound Blessing Charm", subtype = 197 }
host.item{ cell = 8, template = 20497011, bound = 1 }
host.units(1)
host.currency{ money = 600, second = 400 }
host.attrNames{ [7] = "Strength", [9] = "Agility" }
host.gate(false)   -- the exchange dialog is closed: its hooks leave the bag alone
-- Table 73, row 700: attribute 7 has the base 100 (range 60-160), attribute 9 the base 50.
host.table(73, { { size = 46 + 8 * 40, key = 700, bytes = { [46] = 7, [54] = 9 },
                   words = { [48] = 100, [56] = 50 } } })

-- The server rolls attribute 9, type 2 (a percentage), value 12.
function host.server(service, request)
  if service == 90 and request:byte(1) == 15 then
    return { result = 0, op = 15, data = string.char(1, 9, 2, 12, 0) }
  end
  return { result = 0, op = request:byte(1) }
end

-- The dialog's scripts.
function OnOpenGodBlessCastDlg() lua_EquipGodBlessCast_OpenUI() end
function OnShowCurrentGodBless(text, colour) host.note("current: " .. text .. " " .. colour) end
function OnShowLatestGodBless(text) host.note("rolled: " .. text) end

host.npc(90)
host.use(1, 3)
host.event(2600, 1301, 66300)   -- cast
host.clock(500)
host.drawCell(1652, 0)          -- too early: the rolled attribute waits
host.clock(501)
host.drawCell(1652, 0)
host.event(2600, 1301, 66302)   -- act on the rolled attribute
lua_EquipGodBlessCast_CloseUI()
