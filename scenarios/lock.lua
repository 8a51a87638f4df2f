-- The lock tool: the player picks the lock charm (the carry cursor follows the mouse), tries
-- it on a refine stone, then on a mail in the bag; the lock dialog's script locks the mail
-- with a number, and a second lock from the closed dialog sends nothing.

-- The messages the transcript names.
host.messages{ [51600] = "the lock takes no such item" }

-- The lock charm (one of its two units already locked), the mail and the stone.
host.template{ id = 20580125, kind = 1, name = "Lock Charm", class = 58, subtype = 125 }
host.item{ cell = 4, template = 20580125, count = 2, props = { [4] = 1 } }
host.item{ cell = 9, template = { id = 30020001, kind = 2, name = "Ironbark Mail" } }
host.item{ cell = 10, template = { id = 20346030, kind = 17, name = "Refine Stone" } }

-- The server answers no lock message: the lock tool waits for none.
function host.server(service, request, path)
  if path == "buffer" then return nil end
  return { result = 0, op = request:byte(1) }
end

-- The dialog's script: shown with 1, it locks with the number the player typed.
function OnShowEquipLockDlg(text)
  host.note("lock dialog " .. text)
end

-- The first move ever is the point the cursor rule measures from.
host.mouse(300, 200)
host.pick(1, 4)
host.cursor()
host.mouse(303, 204)  -- 5 away: the cursor stays
host.mouse(310, 200)  -- 10 away: the carry cursor again
host.enter(1, 9)      -- over an item: the normal cursor
host.hook14(1, 9)

host.useOn(1, 10)     -- not an equipment: message 51600, still armed
host.useOn(1, 9)      -- the mail: the dialog opens

-- Byte 5 of the message keeps what the buffer held.
host.fillBuffer(0xCD)
lua_EquipLock_DoLock(4660)
host.note("locked with 4660")
lua_EquipLock_DoLock(4660)
host.note("locked again: nothing sent")
