-- The item tools: the split-tool mode takes a mail from the bag and hands it to the split tool
-- once the player confirms, and the tool's use is reported; an item's context menu; panel 3
-- opens the refine dialog; the scissors cut a mail's skill once answered yes; the rubbing tool
-- asks its question.

-- The messages the transcript names.
host.messages{
  [20110] = "split tool used",
  [20150] = "the item would be bound",
  [51006] = "rub the equipment?",
  [51009] = "cut the equipment?",
}

host.state("GameRunning")
host.player{ level = 60, id = 4242 }
host.template{ id = 30020001, kind = 2, name = "Ironbark Mail" }
host.item{ cell = 5, template = 30020001, traits = { quality = 3 } }
host.item{ cell = 6, template = 30020001, equip = { skillWord = 7 } }
host.template{ id = 20470001, kind = 1, name = "Tailor's Scissors", subtype = 47 }
host.item{ cell = 40, template = 20470001 }
host.template{ id = 20480001, kind = 1, name = "Rubbing Brush", subtype = 48 }
host.item{ cell = 41, template = 20480001, traits = { names = { "Brush", "Ink " } } }

-- The server answers no tool message: the item tools wait for none.
function host.server(service, request, path)
  if path == "buffer" then return nil end
  return { result = 0, op = request:byte(1) }
end

-- The window's scripts.
function OnOpenWareDlg(text)
  host.note("split mode on")
end
function OnOpenEquipSplitDlg(one, question)
  host.note("split question: " .. question)
  lua_EquipOther_ConfirmSplit()
end
function OnOpenEquipRefineDlg(text)
  host.note("refine dialog open")
end

-- Split mode: the mail of cell 5 is chosen and confirmed; the host reports the tool's use.
lua_EquipOther_SetMode(1)
host.click(1, 5)
host.note("split mode " .. (lua_EquipOther_SetMode(0) == 1 and "still on" or "left"))
host.actorUsed(4242, 37100501)

-- The context menu of the mail, whose kind 14 menu is open.
host.tableByName("ItemMenu", { { size = 8, key = 30020001 } })
host.menu(30020001, false, 14)

-- Panel 3 is the refine dialog.
lua_EquipOther_OpenPanel(3)

-- The scissors on the mail with a skill, answered yes.
host.fillBuffer(0xcd)
host.pick(1, 40)
host.useOn(1, 6)
host.answer(51009, 1)
host.cancelPick()

-- The rubbing tool on the mail without a skill: its question.
host.pick(1, 41)
host.useOn(1, 5)
host.cancelPick()

-- The host's side: its cancel-mode query ends the split mode, and so does a box of style 18
-- answered with its first button; stage 1 of hook 35 asks for the host's own command; the
-- unbound mail passes the item check.
host.mode(true)
host.cancelMode()
host.mode(true)
host.box(77, 1, 18)
host.stage(1, 9)
host.checkItem(1, 5)
host.note("done")
