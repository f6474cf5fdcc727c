-- The main-menu button: opens the settings menu (a sub-screen the canvas
-- loads on demand); the quests button opens the quests panel; the shop
-- button opens the inventory (a sub-screen loaded at start).
local settingsFile = "common/settings.gfx"

self.btn_menu.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("DRAWSOPEN")
  end
  if _root.settings then
    return
  end
  if _root.LoadSubScreen then
    _root.LoadSubScreen("settings", settingsFile)
  end
end

-- The quests button opens the quests panel (a sub-screen loaded at start).
self.btn_quests.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("DRAWSOPEN")
  end
  if _root.quests and _root.quests.ShowQuests then
    _root.quests.ShowQuests()
  end
end

-- The shop button opens the inventory.
self.btn_shop.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("DRAWSOPEN")
  end
  if _root.inventory and _root.inventory.OpenInventory then
    _root.inventory.OpenInventory()
  end
end

-- A button shows only while what it opens can show: the first-run tutorial
-- hides the quests and the inventory until it teaches them.
self.onEnterFrame = function()
  local quests = _root.quests
  self.btn_quests._visible = not (quests and quests.buttonHidden)
  local inventory = _root.inventory
  self.btn_shop._visible = not (inventory and inventory._visible == false)
end
