-- Refining: the dialog opens, the player drops an unbound blade on it and allows the bound
-- refine stones, one refine plays its animation and succeeds, then the automatic cycle runs
-- refine after refine until its money budget is spent.

-- The messages the transcript names.
host.messages{ [20022] = "refined", [54157] = "the automatic cycle stops" }

-- The player, the blade (refine level 3; askBound makes the dialog ask about bound
-- stones), the stones, and the refine table: each level takes 2 stones and 37 percent of the
-- blade's price base of 345, so a refine costs 128.
host.player{ level = 40 }
host.currency{ gold = 500, money = 2000 }
host.template{ id = 20346030, kind = 17, name = "Refine Stone" }
host.template{ id = 20346031, kind = 17, name = "Bound Refine Stone" }
host.item{ cell = 20,
           template = { id = 5100100, kind = 2, name = "Ashwood Blade", repairable = 1,
                        refinable = 1, equipLevel = 30, refinePriceBase = 345 },
           state = { refineLevel = 3, askBound = 1 } }
host.item{ cell = 30, template = 20346030, count = 12 }
host.item{ cell = 31, template = 20346031, count = 2 }
local rows = {}
for level = 1, 16 do rows[level] = { size = 29, key = level, words = { [8] = 2, [27] = 37 } } end
host.table(22, rows)

-- The server refines whatever it is asked to and names the blade's bag cell in its answer.
function host.server(service, request)
  if service == 5 and request:byte(1) == 1 then
    return { result = 0, op = 1, data = string.char(request:byte(6)) }
  end
  return { result = 0, op = request:byte(1) }
end

-- The dialog's scripts: handlers named after the events they answer.
local cycleOn = false
function OnUpdateEquipRefine(text)
  host.note("money cost " .. lua_EquipRefine_GetMoneyCost())
end
function OnAutoRefineStartNext()
  lua_AutoRefine_OpenOneCycle()
end
function OnAutoRefineStop()
  cycleOn = false
end

local ANIMATION = "EquipRefineDlg.Animation"

host.open("EquipRefine", 0)
host.drop(1, 20, 7, 0)
host.choose(9, 1)
host.confirm(9, 1)

host.note("one refine, by hand")
lua_EquipRefine_Start()
host.grant()
host.draw(57, 8, ANIMATION)

host.note("the automatic cycle: 20 stones and 400 money at most, up to level 10")
lua_AutoRefine_ClearParam()
lua_AutoRefine_SetParam(1, 20)
lua_AutoRefine_SetParam(2, 400)
lua_AutoRefine_SetParam(3, -1)
lua_AutoRefine_SetParam(6, 10)
lua_AutoRefine_SetSwitch(1)
cycleOn = true
lua_AutoRefine_OpenOneCycle()
local runs = 0
while cycleOn and runs < 10 do
  runs = runs + 1
  host.grant()
  host.draw(57, 8, ANIMATION)
end
host.note("the cycle ran " .. runs .. " times")
