-- The home screen: the bar over the normal play view. Its button opens the
-- popup through the canvas.
self.bar.btn_popup.onRelease = function()
  -- The game's UI sounds play by name (Media/UI/UiAudio.json).
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("DRAWSOPEN")
  end
  if not _root.scr_popup then
    _root.LoadScreen("scr_popup")
  end
end
