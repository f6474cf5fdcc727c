-- The quest-complete popup: once shown it asks the game for its texts
-- (GetData: the kind, "questComplete", then texts 1 to 4) and shows them.
-- Its button tells the game (ButtonClicked) and the movie closes itself.
local asked = false
local leaving = false

self.onEnterFrame = function()
  if leaving then
    leaving = false
    _root.UnloadScreen(self._name)
    return
  end
  if asked or not self.codeobj.GetData then
    return
  end
  asked = true
  local texts = self.codeobj.GetData()
  if texts then
    local fields = {self.t1, self.t2, self.t3, self.t4}
    for i = 1, 4 do
      fields[i].text = texts[i] or ""
    end
  end
end

self.btn_ok.onRelease = function()
  if leaving then
    return
  end
  if self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked()
  end
  leaving = true
end
