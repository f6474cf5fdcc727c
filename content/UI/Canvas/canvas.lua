-- The canvas: loads every screen into a clip on _root named by its id,
-- through the game's _root.flashMan.LoadMovie(url, target), and tells the
-- game once the screen's first frame has run.
local files = {
  scr_popup = "common/popup.gfx",
}
local loading = {}
local listening = false

local function urlOf(id)
  return files[id] or (id .. ".gfx")
end

local listener = Object()
listener.onLoadInit = function(clip)
  local id = clip._name
  if loading[id] then
    loading[id] = nil
    -- Until a game screen answers its buttons, a button closes its screen.
    if clip.codeobj and not clip.codeobj.ButtonClicked then
      clip.codeobj.ButtonClicked = function()
        _root.UnloadScreen(id)
      end
    end
    _root.flashMan.LoadConfirmation(clip, id)
    _root.flashMan.ScreenLoaded(id)
  end
end

_root.flashManager = Object()
_root.flashManager.Deinitialise = function()
  loading = {}
end
_root.mc_debug._visible = false

_root.LoadScreen = function(id)
  if not listening and _root.flashMan and _root.flashMan.clipLoader then
    _root.flashMan.clipLoader.addListener(listener)
    listening = true
  end
  local clip = _root.createEmptyMovieClip(id)
  loading[id] = true
  _root.flashMan.LoadMovie(urlOf(id), clip)
end

_root.UnloadScreen = function(id)
  local clip = _root[id]
  if clip then
    clip.remove()
    loading[id] = nil
    _root.flashMan.ScreenClosed(id)
    _root.flashMan.SWFRemoved(urlOf(id))
  end
end

-- The sample bar's button opens the sample popup.
_root.bar.btn_popup.onRelease = function()
  -- The game's UI sounds play by name (Media/UI/UiAudio.json).
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("DRAWSOPEN")
  end
  if not _root.scr_popup then
    _root.LoadScreen("scr_popup")
  end
end
