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
-- The bubble's size and the gap it keeps from what it points at.
local width, height, gap = 300, 90, 16
-- Beside the object, level with its anchor, on the side of the screen with
-- more room. (A plain function: the movie places the bubble every frame and
-- makes nothing doing so.)
local function besideIt(px, py, oLeft, oRight, left, right)
  if px > (left + right) / 2 then
    return math.min(px - 80, oLeft - gap) - width, py - height / 2
  end
  return math.max(px + 80, oRight + gap), py - height / 2
end
self.UpdateHint = function(place)
  if not place then
    return
  end
  local px, py = place.posX or 0, place.posY or 0
  local edges = place.screenRight ~= nil
  local left, top = place.screenLeft or 0, place.screenTop or 0
  local right, bottom = place.screenRight or 1024, place.screenBottom or 768
  -- The object the hint names, on screen, when the game gives it: the
  -- bubble stands clear of all of it (a dummy rises far over its anchor, a
  -- trampoline near the camera fills the view's bottom), else of a small
  -- box round the anchor.
  local box = place.objectTop ~= nil
  local oLeft = box and place.objectLeft or px - 14
  local oTop = box and place.objectTop or py - 14
  local oRight = box and place.objectRight or px + 14
  local oBottom = box and place.objectBottom or py + 14
  local x, y
  if beside[self.clipName] then
    x, y = besideIt(px, py, oLeft, oRight, left, right)
  else
    -- Above it (the thing to touch stays in view), else below it, else
    -- beside it when neither has room on the screen.
    x = px - width / 2
    y = oTop - gap - height
    if edges and y < top then
      y = oBottom + gap
      if y + height > bottom then
        x, y = besideIt(px, py, oLeft, oRight, left, right)
      end
    end
  end
  if edges then
    -- Kept inside the screen's edges (a hint on an object at the side of the
    -- view would be cut off).
    x = math.max(left, math.min(x, right - width))
    y = math.max(top, math.min(y, bottom - height))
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
