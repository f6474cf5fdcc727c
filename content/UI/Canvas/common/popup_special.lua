-- The special offer. Once shown it asks for the offer (GetData): texts, the
-- icon, the price (gems or a store price, with the full price struck beside
-- a discount), the session yields and, within a week of its end, the time
-- left, which the game refreshes with UpdateTime. Buying answers
-- ButtonClicked(1), closing ButtonClicked(0); the game takes it down. Opened
-- without an offer, its close button takes it down itself.
-- Icon paths are relative to the canvas folder; this movie lies one folder
-- below it, and the kit resolves a load against the loading movie's folder.
local function icon(target, path)
  if path and path ~= "" then
    ui.image(target, "../" .. path)
  end
end
local asked = false
local orphan = false

local function term(value, word)
  if value == nil or word == nil then
    return ""
  end
  return tostring(math.floor(value)) .. " " .. word
end

local function showTime(o)
  local text = term(o.pTimeValue1, o.pTimeTerm1)
  local second = term(o.pTimeValue2, o.pTimeTerm2)
  if second ~= "" then
    text = text .. " " .. second
  end
  self.panel.time.text = text
end

local function fill(d)
  local p = self.panel
  p.title.text = d.pTitle or ""
  p.body.text = d.pText or ""
  p.tag.text = d.pSpecialText or ""
  p.btn_buy.label.text = d.bButtonTitle or ""
  local price = d.pPrice or ""
  if d.pCurrency == "gems" then
    price = price .. " gems"
  end
  p.btn_buy.price.text = price
  p.full_price.text = d.pPriceFull and ("was " .. d.pPriceFull) or ""
  -- What a session with the item yields, as the shop's details say it; an
  -- item that yields nothing (a potion) says nothing.
  local xp = math.floor(d.itemSessionYieldExp or 0)
  local coins = math.floor(d.itemSessionYieldCoins or 0)
  local yield = ""
  if xp > 0 then yield = tostring(xp) .. " XP  " end
  if coins > 0 then yield = yield .. tostring(coins) .. (coins == 1 and " coin" or " coins") end
  p.yield.text = yield
  icon(p.image, d.pImage)
  showTime(d)
end

ui.invokable(self, "UpdateTime", function(o)
  if o then
    showTime(o)
  end
end)

local function answer(n)
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if orphan then
    _root.UnloadScreen(self._name)
  elseif self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked(n)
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
  else
    orphan = true
  end
end

self.panel.btn_buy.onRelease = function() answer(1) end
self.panel.btn_close.onRelease = function() answer(0) end
