-- The HP/MP reservoir: put on at the NPC, the automatic refill switched on, frames until a low
-- reserve is refilled, a heal, the gauges and the tooltip, and the take-off.

-- The messages the transcript names.
host.messages{ [55394] = "reservoir taken off", [55395] = "automatic refill paid" }

host.player{ npc = 0x1234 }
host.currency{ gold = 50 }
host.item{ cell = 5, template = { id = 7001, kind = 1, name = "Reservoir", class = 58, subtype = 262 },
           -- HP, MP, pet HP, pet MP
           state = { reserves = { { current = 5, total = 1000, perUse = 100 },
                                  { current = 800, total = 1000, perUse = 200 },
                                  { current = 400, total = 400, perUse = 300 },
                                  { current = 0, total = 0, perUse = 400 } } } }
-- Table 100: the orbit lasts 3 s (2700 ms of arc).
host.table(100, { { size = 32, key = 7001, bytes = { [28] = 3 } } })

local function show(what)
  local t = lua_UpdateHpMpContainerInfo()
  host.note(what .. ": HP " .. t.nActHpCur .. "/" .. t.nActHpTotal .. ", MP " .. t.nActMpCur ..
            "/" .. t.nActMpTotal .. ", gold need " .. t.nGlodNeed .. ", auto " .. t.nAutoRecover)
end

-- Put on: the server answers with operation 2 and the cell.
host.call("HpMpContainer", "RequestSlotOp", 5)
show("put on")

-- The switch goes on when the server's record comes.
lua_UpdateHpMpContainerInfo(1)
host.note("switch asked")
show("switched")

-- HP is below 1 %: the periodic check (every 4000 ms of frames) asks for the refill.
host.frame(16, 260)
show("refilled")

-- The game heals the player from the reservoir; the orbit runs on the HP arc.
host.heal(5, 101, -100)
host.frame(16, 10)
host.drawCell(1810, 0)
host.drawCell(1810, 1)
host.drawCell(1810, 3)
host.tooltip(1810, 0)

-- Take off at the NPC.
host.call("HpMpContainer", "RequestSlotOp", -1)
host.note("has reservoir: " .. tostring(host.call("HpMpContainer", "HasContainer")))
host.tooltip(1810, 0)
