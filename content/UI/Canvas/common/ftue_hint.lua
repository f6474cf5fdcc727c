-- The hint bubble: ShowMe asks the game for the hint's content (GetData:
-- picture, text key, clip name), UpdateHint places it and its pointer, HideMe
-- hides it. Its OK button hides the bubble on the movie's side.
self.ShowMe = function()
  local code = self.codeobj
  local data = code.GetData and code.GetData()
  if data then
    self.bubble.text.text = data.hintText or ""
    self.clipName = data.clipName
  end
  self.bubble._visible = true
end
self.HideMe = function()
  self.bubble._visible = false
  self.pointer._visible = false
end
self.UpdateHint = function(place)
  if not place then
    return
  end
  -- Centred on its anchor, but kept inside the screen's edges (a hint on
  -- an object at the side of the view would be cut off).
  local x = (place.posX or 0) - 150
  local y = (place.posY or 0) - 45
  if place.screenRight then
    x = math.max(place.screenLeft, math.min(x, place.screenRight - 300))
    y = math.max(place.screenTop, math.min(y, place.screenBottom - 90))
  end
  self.bubble._x = x
  self.bubble._y = y
  if place.targetX then
    self.pointer._x = place.targetX - 8
    self.pointer._y = place.targetY - 8
    self.pointer._visible = self.bubble._visible
  else
    self.pointer._visible = false
  end
end
self.codeobj.ShowMe = self.ShowMe
self.codeobj.HideMe = self.HideMe
self.codeobj.UpdateHint = self.UpdateHint
self.bubble.btn_ok.onRelease = function()
  self.HideMe()
end
