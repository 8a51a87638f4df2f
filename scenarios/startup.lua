-- Start-up: all seventeen modules are up. The client's side does a few things no module
-- waits for, and the default server answers a reply nobody asked for.
host.note("all seventeen modules are up")
host.state("Playing")

-- An event outside every event map: each module passes it on.
host.event(4700, 99)

-- A safety-lock grant while no run is waiting for one.
host.grant(24)

-- A successful reply to an operation no module sent.
host.reply{ result = 0, op = 200 }

host.note("done")
