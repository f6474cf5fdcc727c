-- The coin and gem display. It asks for the balances once it is up
-- (GetData, integers) and takes every refresh through SetCurrency(coins,
-- gems, reward); a quest reward flashes the bar for a moment. The "+" opens
-- the coin shop.
local asked = false
local flash = 0

ui.image(self.bar.coin, "../images/hud_coin.tga")
ui.image(self.bar.gem, "../images/hud_gem.tga")

local function show(coins, gems)
  self.bar.coins.text = tostring(math.floor(coins))
  self.bar.gems.text = tostring(math.floor(gems))
end

self.SetCurrency = function(coins, gems, reward)
  show(coins or 0, gems or 0)
  if reward then
    flash = 20
  end
end
self.ShowMe = function() self._visible = true end
self.HideMe = function() self._visible = false end
self.codeobj.SetCurrency = self.SetCurrency
self.codeobj.ShowMe = self.ShowMe
self.codeobj.HideMe = self.HideMe

-- The first-run tutorial may keep this hidden from the start.
local askedTutorial = false
local function askTutorial()
  askedTutorial = askedTutorial or ui.askTutorial(self)
end

self.onEnterFrame = function()
  askTutorial()
  local code = self.codeobj
  if not asked and code.GetData then
    asked = true
    if code.GetDemoFlag then
      code.GetDemoFlag()
    end
    local data = code.GetData()
    if data then
      show(data.coins or 0, data.gems or 0)
    end
  end
  if flash > 0 then
    flash = flash - 1
    self.bar.back._alpha = (flash % 4 < 2) and 100 or 60
  end
end

self.bar.btn_plus.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if _root.LoadScreen then
    _root.LoadScreen("scr_coinshop")
  end
end
