-- The general popup. Once shown it asks the game for its content (GetData)
-- and lays out what is there: title, text, instruction line, one or two
-- buttons, the close button, an incentive, an image from the UI folders and
-- the frameless dark variant. A button answers ButtonClicked(1 or 2), the
-- close button ButtonClicked(0). HideMe (the game closing it) takes the
-- popup down through the canvas. Its shade covers the whole stage and takes
-- every touch around the popup: while it shows, nothing under it (the HUD,
-- the shop, the place panel) answers a tap.
local shown = false
local answered = false
local leaving = false

-- Opened by id without a popup on the game's side (no data): its one
-- button just takes it down.
local orphan = false

local function answer(result)
  if answered then
    return
  end
  answered = true
  if orphan then
    _root.UnloadScreen(self._name)
  elseif self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked(result)
  end
end

local function fill(data)
  self.title.text = data.pTitle or ""
  self.body.text = data.pText or ""
  self.instructions.text = data.pInstructions or ""
  if data.pButton1Text then
    self.btn1.label.text = data.pButton1Text
    self.btn1._visible = true
  end
  if data.pButton2Text then
    self.btn2.label.text = data.pButton2Text
    self.btn2._visible = true
  else
    -- A single button sits in the middle.
    self.btn1._x = 412
  end
  self.btn_close._visible = data.pShowCloseButton and true or false
  if data.pIncentiveCurrency then
    self.incentive.amount.text = tostring(data.pIncentive or 0) .. " " .. data.pIncentiveCurrency
    -- The currency's own picture beside the amount, as the balances show
    -- it: the gem for gems, the coin for coins.
    local gems = data.pIncentiveCurrency == "gems" or data.pIncentiveCurrency == "gem"
    self.incentive.icon._visible = not gems
    self.incentive.gem._visible = gems
    self.incentive._visible = true
  end
  if data.pImage then
    local loader = MovieClipLoader()
    -- Icon paths are relative to the canvas folder; this movie lies one
    -- folder below it, and a load resolves against the loading movie's folder.
    -- The picture has the column right of the words to itself: the body
    -- wraps short of it, so no language's words run under it.
    loader.loadClip("../" .. data.pImage, self.image)
    self.image._visible = true
  end
  if data.pNoFrame then
    self.frame._visible = false
    self.bg._alpha = 60
  end
end

-- Hidden at once; the canvas takes the screen down on the next frame.
self.HideMe = function()
  answered = true
  leaving = true
  self._visible = false
end
self.codeobj.HideMe = self.HideMe

self.onEnterFrame = function()
  if leaving then
    leaving = false
    if _root.UnloadScreen then
      _root.UnloadScreen(self._name)
    end
    return
  end
  if shown then
    return
  end
  local code = self.codeobj
  if code.GetData then
    shown = true
    local data = code.GetData()
    if data then
      fill(data)
    else
      orphan = true
      self.title.text = "TXT_POPUP_TITLE"
      self.btn1.label.text = "OK"
      self.btn1._x = 412
      self.btn1._visible = true
    end
  end
end

self.btn1.onRelease = function() answer(1) end
self.btn2.onRelease = function() answer(2) end
self.btn_close.onRelease = function() answer(0) end
