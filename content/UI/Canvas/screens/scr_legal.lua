-- The legal screen: two buttons open the privacy policy and the terms of
-- use (the game opens its web view); the close button ends the screen.
self.btn_privacy.onRelease = function()
  if self.codeobj.GotoURL_PrivacyPolicy then
    self.codeobj.GotoURL_PrivacyPolicy()
  end
end
self.btn_terms.onRelease = function()
  if self.codeobj.GotoURL_TermsAndConditions then
    self.codeobj.GotoURL_TermsAndConditions()
  end
end
self.btn_close.onRelease = function()
  _root.UnloadScreen(self._name)
end
