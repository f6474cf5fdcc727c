-- The camera button: a press asks the game for a photo (GrabPhoto). The
-- game shows, hides and highlights it.
self.ShowMe = function() self._visible = true end
self.HideMe = function() self._visible = false end
self.HighlightCamera = function(on)
  self.btn.glow._visible = on and true or false
end
self.codeobj.ShowMe = self.ShowMe
self.codeobj.HideMe = self.HideMe
self.codeobj.HighlightCamera = self.HighlightCamera

self.btn.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if self.codeobj.GrabPhoto then
    self.codeobj.GrabPhoto()
  end
end

-- The first-run tutorial may keep this hidden from the start.
local askedTutorial = false
local function askTutorial()
  askedTutorial = askedTutorial or ui.askTutorial(self)
end
self.onEnterFrame = askTutorial
