-- The hint bubble: ShowMe asks the game for the hint's content (GetData:
-- picture, text key, clip name), UpdateHint places it and its pointer, HideMe
-- hides it. Its OK button hides the bubble on the movie's side.
self.ShowMe = function()
  local code = self.codeobj
  local data = code.GetData and code.GetData()
  if data then
    self.bubble.text.text = data.hintText or ""
    self.clipName = data.clipName
    -- The hint's picture, as the icon map names it (from the canvas folder).
    if data.imagePath and data.imagePath ~= "" and data.imagePath ~= self.imagePath then
      self.imagePath = data.imagePath
      ui.image(self.bubble.picture, "../" .. data.imagePath)
    end
  end
  self.bubble._visible = true
end
self.HideMe = function()
  self.bubble._visible = false
  self.pointer._visible = false
end
-- The prompts whose object rises above its anchor: the trampoline the
-- Tumbo bounces on, the bag that hangs over its stand's foot. Above the
-- anchor the bubble would hide the Tumbo or the bag the player is to hold,
-- so it goes beside.
local beside = {mc_drag = true, mc_hold_pulse = true}
self.UpdateHint = function(place)
  if not place then
    return
  end
  -- Above its anchor, not over the thing it asks the player to touch
  -- (below it when there is no room above), and kept inside the screen's
  -- edges (a hint on an object at the side of the view would be cut off).
  local x = (place.posX or 0) - 150
  local y = (place.posY or 0) - 90 - 30
  if beside[self.clipName] then
    -- Level with its anchor, on the side of the screen with more room.
    local middle = place.screenRight and (place.screenLeft + place.screenRight) / 2 or 512
    if (place.posX or 0) > middle then
      x = (place.posX or 0) - 300 - 80
    else
      x = (place.posX or 0) + 80
    end
    y = (place.posY or 0) - 45
  end
  if place.screenRight then
    if y < place.screenTop then
      y = (place.posY or 0) + 30
    end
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
-- The bubble tells, it does not take the finger: a touch on it goes to the
-- courtyard under it (the object it names may lie there), all but its OK.
for _, part in ipairs({"back", "picture", "text"}) do
  self.bubble[part].hitTestDisable = true
end
self.codeobj.ShowMe = self.ShowMe
self.codeobj.HideMe = self.HideMe
self.codeobj.UpdateHint = self.UpdateHint
self.bubble.btn_ok.onRelease = function()
  self.HideMe()
end
