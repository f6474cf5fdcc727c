-- The story picture: once shown it asks the game for its data (GetData: the
-- image, the caption key and, for a place not open yet, a banner) and shows
-- it. OK tells the game (ButtonClicked), which takes the screen down.
local asked = false
local pressed = false

local function fill(data)
  if data.storyBanner then
    self.banner.label.text = data.storyBanner
    self.banner._visible = true
  end
  self.caption.text = data.storyText or ""
  if data.imagePath and data.imagePath ~= "" then
    local loader = MovieClipLoader()
    loader.loadClip(data.imagePath, self.image)
  end
end

self.onEnterFrame = function()
  if asked or not self.codeobj.GetData then
    return
  end
  asked = true
  local data = self.codeobj.GetData()
  if data then
    fill(data)
  end
end

self.btn_ok.onRelease = function()
  if pressed then
    return
  end
  pressed = true
  if self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked()
  else
    _root.UnloadScreen(self._name)
  end
end
