-- The stone split tool: the player picks the split tool in the bag, uses it on a sword with
-- three socket entries, two of them holding stones (holes 0 and 2), selects the stone of hole
-- 2, reads its cost and whether it is lost, and splits it through the safety-lock check; the
-- server's answer closes the dialog.

-- The messages the transcript names.
host.messages{ [20146] = "stone split" }

host.template{ id = 900111, kind = 1, name = "Split Tool", subtype = 111 }
host.template{ id = 1300, kind = 2, name = "Sword" }
host.template{ id = 5010302, kind = 7, name = "Ruby", level = 2 }
host.template{ id = 5030105, kind = 7, name = "Opal", level = 5, class = 1 }
host.item{ cell = 3, template = 900111 }
host.item{ cell = 8, template = 1300,
           equip = { holes = 3, sockets = { { hole = 0, gem = 5010302 }, { hole = 1, gem = 0 },
                                            { hole = 2, gem = 5030105 } } } }
host.table(19, { { size = 20, key = 5, ints = { [16] = 800 } } })

-- The split answer comes by itself, not as the answer of a request.
function host.server() return nil end

function OnUpdateStoneSplit(text)
  host.note("cost " .. lua_SplitGetCost() .. ", lost " .. tostring(IsDisappearStone()))
end

host.mouse(200, 200)
host.pick(1, 3)
host.mouse(203, 204)
host.mouse(210, 200)
host.useOn(1, 8)
lua_StoneSplit_SelectCell(1)
lua_StoneSplit_SelectCell(2)
lua_StoneSplit_DoSplit()
host.reply{ result = 0, op = 6 }
