-- The home screen: the bar over the normal play view. Its button opens the
-- popup through the canvas.
self.bar.btn_popup.onRelease = function()
  if not _root.scr_popup then
    _root.LoadScreen("scr_popup")
  end
end
