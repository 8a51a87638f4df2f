-- Gem socketing: the player picks a level 4 ruby in the bag and carries it on the cursor,
-- moves the mouse, uses it on a helmet that cannot be repaired, confirms box 24, reads the
-- cost and sockets the ruby with a socketing charm; the server agrees.

-- The messages the transcript names.
host.messages{ [20035] = "socketed" }

-- A ruby of level 4 that goes into position 3 (helmets); its kind is 50103 (id / 100).
host.template{ id = 5010304, kind = 7, name = "Ruby", level = 4, acceptedPositions = { 9, 3 } }
-- The helmet (position 3, not repairable) has two holes; a sapphire sits in hole 0.
host.template{ id = 1200, kind = 2, name = "Helmet", repairable = 0, position = 3 }
host.template{ id = 5020101, kind = 7, name = "Sapphire", level = 1 }
-- The socketing charm of grade 2 (gem levels 4 to 6).
host.template{ id = 21100002, kind = 1, name = "Socketing Charm", level = 2, subtype = 110 }
host.item{ cell = 5, template = 5010304 }
host.item{ cell = 6, template = 1200,
           equip = { holes = 2, sockets = { { hole = 0, gem = 5020101 } } } }
host.item{ cell = 20, template = 21100002, count = 2 }
host.table(19, { { size = 20, key = 4, ints = { [12] = 1500 } } })

function OnUpdateEquipBeset(text)
  host.note("cost " .. lua_EquipBeset_GetCost() .. ", gem level " .. BesetGetCardLevel())
end

-- The first move is the origin; while carrying, only moves more than 5 away re-set the cursor.
host.mouse(100, 100)
host.pick(1, 5)
host.mouse(104, 103)
host.mouse(105, 104)
host.cursor()
host.enter(1, 6)
host.useOn(1, 6)
host.box(24, 2)
lua_EquipBeset_DoBeset(true, 0)
