-- Card decomposing: at NPC service 102 the panel opens; the player drops a level-5 wolf stone
-- on the stone cell and sees the four shards it breaks into and the charm of its level, with
-- a decompose charm in the bag; the scripts ask for the cost and the charms, decompose it,
-- and the server's success clears the panel for the next stone. Then the panel closes.

-- The messages the transcript names.
host.messages{ [20109] = "decomposed" }

-- The stone (decomposable), the shards (its id minus 10), the charm shown
-- for level 5 (5 * 10 + 21331990) and the decompose charm of grade 4 the bag holds.
host.template{ id = 3300510, kind = 7, name = "Wolf Stone", level = 5, decomposable = 1 }
host.template{ id = 3300500, kind = 7, name = "Wolf Shard" }
host.template{ id = 21332040, kind = 1, name = "Decompose Charm (level 5)" }
host.template{ id = 21400104, kind = 1, name = "Decompose Charm", level = 4, subtype = 204 }
host.item{ cell = 10, template = 3300510 }
host.item{ cell = 30, template = 21400104, count = 2 }
host.table(19, { { size = 20, key = 5, ints = { [8] = 3000 } } })

function OnOpenStoneDecompose(open)
  host.note("panel open " .. open)
end
function OnCheckDecompose(flag, charm)
  if charm then
    host.note("charm shown: " .. charm .. ", cost " .. DecomposeGetCost())
  else
    host.note("decomposed")
  end
end

host.npc(102)
host.drop(1, 10, 7, 4)
host.cell(7, 4)
host.cell(7, 0)
host.cell(7, 5)
local charms, level = CountStoneDeComposeCharm()
host.note("charms " .. charms .. " for stone level " .. level)

DecomposeCard()
host.cell(7, 4)
host.note("closing")
DecomposeToggleStatus(0)
