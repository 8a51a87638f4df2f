-- Start-up: all seventeen modules are up. The client's side sets up the player and does a
-- few things no module waits for; the default server answers a reply nobody asked for.
host.note("all seventeen modules are up")
host.player{ level = 60 }
host.currency{ gold = 5000, money = 120000 }
host.item{ cell = 0, count = 1,
           template = { id = 2001, kind = 1, name = "Plain Sword", level = 10 },
           equip = { level = 10, quality = 2 } }

-- An event outside every event map: each module passes it on.
host.event(4700, 99)

-- Time passes on the host's clock.
host.clock(40)

-- A successful reply to an operation no module sent.
host.reply{ result = 0, op = 200 }

host.note("done")
