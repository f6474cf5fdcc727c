-- A popup screen: once shown it asks the game for its texts (GetData) and
-- reports its button (ButtonClicked(0)). HideMe is on the clip and on
-- codeobj, as the game may invoke either.
local shown = false

self.HideMe = function()
  self._visible = false
end
self.codeobj.HideMe = self.HideMe

self.onEnterFrame = function()
  if shown then
    return
  end
  local code = self.codeobj
  if code.GetData then
    shown = true
    local data = code.GetData()
    if data then
      self.title.text = data.pTitle or ""
      self.body.text = data.pText or ""
      self.btn1.label.text = data.pButton1Text or ""
    end
  end
end

self.btn1.onRelease = function()
  if self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked(0)
  end
end
