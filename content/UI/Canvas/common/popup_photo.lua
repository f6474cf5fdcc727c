-- The photo just taken (the game draws it into the exported picture
-- "screenshot-nopack") with four share buttons, each reported by name
-- (ButtonClicked). ConfirmUpload shows how a share went: an empty text while
-- a post runs, then the game's result text. The close button tells the game
-- (PhotoPopupClosed), which takes the popup down.
local asked = false
-- The choice last pressed: an empty text is "sending" only after a post to
-- Facebook or Twitter, which the game announces before it starts; after a
-- save (announced once the photo is saved, which the game's own message
-- says) or an e-mail (an empty text is one that ended without an outcome)
-- nothing is being sent.
local pressed = nil
local choices = {
  {"facebook", "TXT_FACEBOOK"},
  {"twitter", "TXT_TWITTER"},
  {"email", "TXT_EMAIL"},
  {"save", "TXT_SAVE_PHOTO"},
}

for i, choice in ipairs(choices) do
  local b = ui.button(self.panel.buttons, "btn_" .. choice[1], (i - 1) * 150, 0, choice[2], function()
    if _root.audio and _root.audio.PlayEvent then
      _root.audio.PlayEvent("SCREENTAP")
    end
    pressed = choice[1]
    if self.codeobj.ButtonClicked then
      self.codeobj.ButtonClicked(choice[1])
    end
  end)
  b._xscale = 70
end

ui.invokable(self, "ConfirmUpload", function(text)
  if text == nil then
    self.panel.status.text = ""
  elseif text == "" then
    local posting = pressed == "facebook" or pressed == "twitter"
    self.panel.status.text = posting and "TXT_SHAREPHOTO_SENDING" or ""
  else
    self.panel.status.text = text
  end
end)

-- Facebook and Twitter only where this build has them; the buttons on
-- offer stay centred in the row of four.
local function layoutChoices()
  local social = not (_root.deviceSettings and _root.deviceSettings.disableSocialFeatures)
  local offered = {}
  for _, choice in ipairs(choices) do
    local b = self.panel.buttons["btn_" .. choice[1]]
    b._visible = social or (choice[1] ~= "facebook" and choice[1] ~= "twitter")
    if b._visible then
      offered[#offered + 1] = b
    end
  end
  for i, b in ipairs(offered) do
    b._x = (#choices - #offered) * 75 + (i - 1) * 150
  end
end

self.onEnterFrame = function()
  if asked or not self.codeobj.GetData then
    return
  end
  asked = true
  layoutChoices()
  local data = self.codeobj.GetData()
  self.panel.title.text = data and data.popupTitle or "TXT_SHAREPHOTO"
end

self.panel.btn_close.onRelease = function()
  if self.codeobj.PhotoPopupClosed then
    self.codeobj.PhotoPopupClosed()
  else
    _root.UnloadScreen(self._name)
  end
end
