-- Attribute repair: the NPC's repair service opens the dialog, its script turns repair mode
-- on, the player uses a blade in the bag (its display copy fills the repair cell and the bag
-- cell is locked), the repair is sent through the shared send buffer and the server's answer
-- empties the cell again. A second request too soon after the first is refused.

-- The messages the transcript names.
host.messages{ [54162] = "too soon after the last repair", [54164] = "repaired" }

host.template{ id = 30010001, kind = 2, name = "Ashwood Blade" }
host.item{ cell = 5, template = 30010001 }
host.units(1)      -- the display copies hold one unit, as the blade does
host.clock(5000)   -- repairs are at least 3000 ms apart, counted from load

-- The dialog's script.
function OnOpenEquipRepairDlg(open)
  host.note("the repair dialog opens (" .. open .. ")")
  RepairSetMode(1)
end

host.npc(83)
host.use(1, 5)
host.cell(7, 0)
RepairRequest()
host.cell(7, 0)

host.note("again, a second later")
host.use(1, 5)
host.clock(1000)
RepairRequest()
RepairCancel(0)
RepairSetMode(0)
