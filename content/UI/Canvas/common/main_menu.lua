-- The main-menu button: opens the settings menu (a sub-screen the canvas
-- loads on demand). The inventory and quests panels open from here too once
-- their movies exist.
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
