-- Equipment upgrade exchange: the player marks the Silver Mail in the trader's list (the
-- host's dialog shows it in cell 1 of the exchange grid) and uses the Bronze Mail in the bag;
-- the server previews the result, the module lays out the materials still needed and the
-- quality cost, the player exchanges, and the dialog closes. While the exchange's gate is
-- shut the bag is left alone.

-- The messages the transcript names.
host.messages{ [20010] = "the server's refusal" }

host.template{ id = 40000001, kind = 2, name = "Bronze Mail" }
host.template{ id = 40000002, kind = 2, name = "Silver Mail" }
host.template{ id = 20000001, kind = 17, name = "Iron Ore" }
host.template{ id = 20000002, kind = 17, name = "Silk" }
host.template{ id = 20000011, kind = 1, name = "Polish" }
host.item{ container = 19, cell = 0, template = 40000002 }   -- the trader's list
host.item{ container = 95, cell = 1, template = 40000002 }   -- the chosen target
host.item{ cell = 4, template = 40000001, equip = { quality = 1 } }
-- Table 37: the Bronze Mail becomes the Silver Mail; quality 1 costs 4 Polish.
host.table(37, { { size = 146, key = 40000001, ints = { [4] = 40000002, [134] = 20000011 },
                   words = { [138] = 4 } } })
-- Table 25: the Silver Mail takes 5 ore, 3 silk and the Bronze Mail; the Bronze Mail itself
-- took 2 ore. Table 9: the Silver Mail may be exchanged to.
host.table(25, { { size = 52, key = 40000002,
                   ints = { [4] = 20000001, [12] = 5, [16] = 20000002, [24] = 3,
                            [28] = 40000001, [36] = 1 } },
                 { size = 52, key = 40000001, ints = { [4] = 20000001, [12] = 2 } } })
host.table(9, { { size = 4, key = 40000002 } })

-- The server's preview: the state of the Silver Mail the exchange would give.
function host.server(service, request)
  if request:byte(1) == 12 then
    return { result = 0, op = 12, data = string.rep("\0", 26) .. "\1" .. string.rep("\0", 230) }
  end
  return { result = 0, op = request:byte(1) }
end

-- The dialog's script.
function tradeNPC_EquipExchangeCutOff(first, second)
  host.note("counts for: [" .. first .. "] [" .. second .. "]")
end

MarkItemChosen(0)
host.gate(false)
host.use(1, 4)
host.gate(true)
host.use(1, 4)
host.cell(95, 2)
host.cell(95, 3)
host.cell(95, 8)
host.cell(95, 9)
host.cell(95, 10)
DoEquipUpdate()
host.reply{ result = 20010, op = 99 }   -- a failure of another operation: shown here too
OnEndUpgrade()
host.cell(95, 8)
