-- Family refining: the dialog opens for the family, the player drops a blade (worn at
-- position 3) of refine level 10 with a refine charm in the bag, the family skill's discount
-- shows in the cost, the refine plays its animation frame by frame and the server's milestone
-- answer shows the milestone mark.

-- The messages the transcript names.
host.messages{ [20022] = "refined" }

host.player{ level = 60 }
host.currency{ gold = 500, money = 20000 }

-- The animation's images, each with frames.
local IMAGES = { "refineglow", "refinestart", "refinefinish2", "refineafter", "refinework",
                 "refinesuccess", "refinefail", "refinefinish1", "effectblesscircle",
                 "effectblesstext", "effectblessshow" }
for _, name in ipairs(IMAGES) do
  host.image("Res\\UIRes\\ExEquipDlg\\" .. name .. ".gsa", 60, 30, 4)
end

-- The blade (equipment position 3) of refine level 10, the stones and a refine charm of grade
-- 1 (refine levels 9 and up); each level takes 2 stones and 37 percent of the price base.
host.template{ id = 20346030, kind = 17, name = "Refine Stone" }
host.template{ id = 21200001, kind = 1, name = "Refine Charm", level = 1, subtype = 120 }
host.item{ cell = 110,
           template = { id = 5100100, kind = 2, name = "Ashwood Blade", repairable = 1,
                        refinable = 1, equipLevel = 30, refinePriceBase = 345 },
           traits = { equipPos = 3 }, state = { refineLevel = 10 } }
host.item{ cell = 111, template = 20346030, count = 12 }
host.item{ cell = 112, template = 21200001, count = 2 }
local rows = {}
for level = 1, 16 do rows[level] = { size = 29, key = level, words = { [8] = 2, [27] = 37 } } end
host.table(22, rows)

-- The family skill of the helmet's tier (38941) at level 3: its record lowers the cost by 20
-- and by 100 per mille for discount 5112. The player's own skill of the tier (38921) has its
-- record too, level 2.
host.counters{ skill = 38941, value = 80, level = 3, points = 30 }
host.skillRecord(38941003, { cost = 200, entries = { { id = 5112, type = 1, value = -20 },
                                                    { id = 5112, type = 2, value = -100 } } })
host.skillRecord(38921002, { cost = 100, entries = { { id = 5100, type = 1, value = -10 },
                                                    { id = 5100, type = 2, value = -50 } } })

-- The server refines whatever it is asked to and names the blade's bag cell in its answer.
function host.server(service, request)
  if service == 5 and request:byte(1) == 1 then
    return { result = 0, op = 1, data = string.char(request:byte(6)) }
  end
  return { result = 0, op = request:byte(1) }
end

function OnUpdateEquipRefine(text)
  host.note("money cost " .. lua_EquipRefine_GetMoneyCost())
end

local ANIMATION = "EquipRefineDlg.Animation"

host.open("EquipRefine", 1)
host.drop(1, 110, 7, 0)
local info = lua_Refine_GetSkillDiscountInfo()
host.note("family cost " .. tostring(info.nFamilyCost) .. ", cost " .. lua_EquipRefine_GetMoneyCost())
host.note("refine with the charm")
lua_EquipRefine_Start()
host.box(9, 1)
host.grant()
host.reply{ result = 0, op = 13 }
for _ = 1, 40 do host.draw(57, 8, ANIMATION) end
