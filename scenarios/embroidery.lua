-- Fashion embroidery: the player opens a hole in an unbound fashion with a bound shuttle and
-- accepts the question, embroiders the hole and watches cell 4 animate, re-embroiders it,
-- reads the offered result and keeps it, then applies a clear tool from the bag and clears
-- the hole through the safety-lock check.

-- The messages the transcript names.
host.messages{
  [55163] = "hole opened",
  [55164] = "embroidered",
  [55165] = "hole cleared",
  [55168] = "new embroidery kept",
}

-- The fashion (template byte 36 = 6) in bag cell 8, one unbound shuttle in cell 2 and one bound
-- in cell 3, three threads in cell 4 and two clear tools in cell 5.
host.template{ id = 60010001, kind = 2, name = "Silk Robe", equipSort = 6, fashionValue = 12 }
host.template{ id = 20718001, kind = 17, name = "Shuttle", class = 58, subtype = 210 }
host.template{ id = 20720001, kind = 17, name = "Thread", class = 58, subtype = 211 }
host.template{ id = 20722001, kind = 1, name = "Unpicker", class = 58, subtype = 213 }
host.item{ cell = 8, template = 60010001 }
host.item{ cell = 2, template = 20718001 }
host.item{ cell = 3, template = 20718001, bound = 1 }
host.item{ cell = 4, template = 20720001, count = 3 }
host.item{ cell = 5, template = 20722001, count = 2 }

-- The server grants every request; it offers attribute 62 with value 300 for every
-- re-embroider.
function host.server(service, request)
  if request:byte(1) == 23 then
    return { result = 0, op = 23, data = string.char(62, 0, 0x2c, 0x01) }
  end
  return { result = 0, op = request:byte(1) }
end

host.note("open hole 1: one unbound shuttle is too few, so the bound one is asked about")
host.npc(106)
lua_EquipEmbroider_ToggleStatus(1)
host.use(1, 8)
lua_EquipEmbroider_OpenHole(1)
host.box(33, 1)

host.note("embroider hole 1")
lua_EquipEmbroider_SetMode(-1)
host.npc(107)
host.drop(1, 8, 7, 0)
lua_EquipEmbroider_Embroider(1)
host.note("embroidered")
host.drawCell(7, 4)

host.note("re-embroider hole 1 and keep the result")
lua_EquipEmbroider_ReEmbroider(1)
host.note("re-embroidered")
local offer = lua_EquipEmbroider_GetPendingResult()
host.note("pending hole " .. offer.nHoleIndex .. " attribute " .. offer.nAttr .. " value " ..
          offer.nValue)
lua_EquipEmbroider_ConfirmReEmbroider(1)
host.note("kept")

host.note("clear hole 1 with the clear tool from the bag")
lua_EquipEmbroider_SetMode(-1)
lua_EquipEmbroider_ToggleStatus(0)
host.pick(1, 5)
host.useOn(1, 8)
lua_EquipEmbroider_ClearHole(1)
host.note("done")
