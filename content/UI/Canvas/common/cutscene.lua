-- The cut-scene: one story image over the whole view and an OK button. Once
-- shown it asks the game for its data (GetData): the place, the image, the
-- button's text and, for a player who never saw a story, a delay in seconds
-- before the button appears. OK tells the game (ButtonClicked) and the movie
-- closes itself.
local asked = false
local framesLeft = 0
local leaving = false

local function fill(data)
  self.location.text = data.pLocation or ""
  if data.pButton1Text then
    self.btn_ok.label.text = data.pButton1Text
  end
  if data.pImage and data.pImage ~= "" then
    local loader = MovieClipLoader()
    loader.loadClip(data.pImage, self.image)
  end
  framesLeft = math.floor((data.pButtonsDelay or 0) * 30 + 0.5)
end

self.onEnterFrame = function()
  if leaving then
    leaving = false
    _root.UnloadScreen(self._name)
    return
  end
  if not asked and self.codeobj.GetData then
    asked = true
    local data = self.codeobj.GetData()
    if data then
      fill(data)
    end
  end
  if not asked then
    return
  end
  if framesLeft > 0 then
    framesLeft = framesLeft - 1
  else
    self.btn_ok._visible = true
  end
end

self.btn_ok.onRelease = function()
  if not self.btn_ok._visible or leaving then
    return
  end
  if self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked()
  end
  self.btn_ok._visible = false
  leaving = true
end
