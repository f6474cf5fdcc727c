-- The game's canvas: loads every screen and sub-screen into a clip on _root
-- through the game's _root.flashMan.LoadMovie(url, target), and reports each
-- step to the game. A screen's clip is named by its screen id.

-- Screen id -> movie file, relative to this folder. Each screen adds its row.
-- An id not listed is logged and loads nothing.
local screenFiles = {
  scr_home = "screens/scr_home.gfx",
  scr_popup = "common/popup.gfx",
  scr_credits = "screens/scr_credits.gfx",
  scr_legal = "screens/scr_legal.gfx",
  scr_cutscene = "common/cutscene.gfx",
  scr_story = "common/story_image.gfx",
  scr_questPause = "quest/quests_pause.gfx",
  scr_questpopup = "screens/scr_questpopup.gfx",
  scr_coinshop = "shop/coins_shop.gfx",
  scr_popup_special = "common/popup_special.gfx",
  scr_popupphoto = "common/popup_photo.gfx",
  scr_levelup = "screens/scr_levelup.gfx",
  scr_belt_progress = "belt_progress/belt_progress.gfx",
  scr_map = "screens/scr_map.gfx",
  scr_sleep = "quest/sleep.gfx",
  scr_customisation = "screens/scr_customisation.gfx",
}

-- Screens that cover the game view: the game pauses the world and shows the
-- backdrop between EnterUI and ExitUI.
local fullScreen = {
  scr_popup = true,
  scr_credits = true,
  scr_legal = true,
  scr_cutscene = true,
  scr_story = true,
  scr_questPause = true,
  scr_questpopup = true,
  scr_coinshop = true,
  scr_popup_special = true,
  scr_popupphoto = true,
  scr_levelup = true,
  scr_belt_progress = true,
  scr_map = true,
  scr_sleep = true,
}

-- Sub-screens loaded on the first frame, in this order (clip name, file).
-- Each sub-screen adds its row once its movie exists.
local startSubScreens = {
  {"main_menu", "common/main_menu.gfx"},
  {"currency", "common/currency.gfx"},
  {"camera", "common/camera.gfx"},
  {"ftue_hint", "common/ftue_hint.gfx"},
  {"star_progress", "common/star_progress.gfx"},
  {"generator_collect", "common/generator_collect.gfx"},
  {"xp_menu", "common/xp_menu.gfx"},
  {"quests", "quest/quests.gfx"},
  {"inventory", "common/inventory.gfx"},
}

-- The screen the canvas opens with.
local homeScreen = "scr_home"

local loading = {}      -- clip name -> "screen" or "sub" while its load runs
local listening = false
local entered = 0       -- full-screen screens open now

local function callGame(name, ...)
  local fn = _root[name]
  if fn then
    return fn(...)
  end
  return nil
end

local function listen()
  if not listening and _root.flashMan and _root.flashMan.clipLoader then
    _root.flashMan.clipLoader.addListener(_root.canvasLoadListener)
    listening = true
  end
end

local listener = Object()
listener.onLoadInit = function(clip)
  local name = clip._name
  local kind = loading[name]
  if not kind then
    return
  end
  loading[name] = nil
  if kind == "sub" then
    _root.flashMan.LoadConfirmation(clip)
    return
  end
  _root.flashMan.LoadConfirmation(clip, name)
  if fullScreen[name] then
    if entered == 0 then
      callGame("EnterUI")
    end
    entered = entered + 1
  end
  _root.flashMan.ScreenLoaded(name)
end
_root.canvasLoadListener = listener

_root.flashManager = Object()
_root.flashManager.Deinitialise = function()
  loading = {}
  entered = 0
end
_root.mc_debug._visible = false

_root.LoadScreen = function(id)
  local file = screenFiles[id]
  if not file then
    trace("canvas: no movie for screen " .. tostring(id))
    return
  end
  if _root[id] or loading[id] then
    return
  end
  listen()
  local clip = _root.createEmptyMovieClip(id)
  loading[id] = "screen"
  _root.flashMan.LoadMovie(file, clip)
end

_root.UnloadScreen = function(id)
  local clip = _root[id]
  local file = screenFiles[id]
  if not clip or not file then
    return
  end
  clip.remove()
  loading[id] = nil
  _root.flashMan.ScreenClosed(id)
  _root.flashMan.SWFRemoved(file)
  if fullScreen[id] and entered > 0 then
    entered = entered - 1
    if entered == 0 then
      callGame("ExitUI")
    end
  end
end

-- A sub-screen a movie opens on demand (the main menu's settings): loaded
-- into its own clip on _root and confirmed like the ones loaded at start.
_root.LoadSubScreen = function(name, file)
  if _root[name] or loading[name] then
    return
  end
  listen()
  local clip = _root.createEmptyMovieClip(name)
  loading[name] = "sub"
  _root.flashMan.LoadMovie(file, clip)
end

-- The sub-screen goes for good: the game drops its clip, then the file.
_root.UnloadSubScreen = function(name, file)
  local clip = _root[name]
  if not clip then
    return
  end
  _root.flashMan.SWFDeactivated(clip)
  clip.remove()
  loading[name] = nil
  _root.flashMan.SWFRemoved(file)
end

-- The device's scale and performance class, for the screens to lay out by.
_root.deviceSettings = callGame("GetDeviceSettings")

listen()
for _, row in ipairs(startSubScreens) do
  local clip = _root.createEmptyMovieClip(row[1])
  loading[row[1]] = "sub"
  _root.flashMan.LoadMovie(row[2], clip)
end
_root.LoadScreen(homeScreen)
