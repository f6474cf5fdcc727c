-- The smoke between scenes: SmokeStart covers the view, the smoke fades over
-- a second, then the game hears SmokeCleared on _root.codeobj.
local fading = false

_root.flashManager = Object()
_root.flashManager.Deinitialise = function()
  fading = false
end

_root.SmokeStart = function()
  _root.smoke._alpha = 100
  _root.smoke._visible = true
  fading = true
end

_root.onEnterFrame = function()
  if not fading then
    return
  end
  _root.smoke._alpha = _root.smoke._alpha - 100 / 30
  if _root.smoke._alpha <= 0 then
    fading = false
    _root.smoke._visible = false
    if _root.codeobj.SmokeCleared then
      _root.codeobj.SmokeCleared()
    end
  end
end
