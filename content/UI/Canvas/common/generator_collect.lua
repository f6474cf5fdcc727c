-- The collect panel beside a resource cart, and the gain fly-ups.
-- CollectOpen shows the panel and reads what the cart gives (GetCollectData),
-- CollectUpdate moves it, CollectClose hides it; its buttons collect
-- (GeneratorCollect) or close it (GeneratorClosed). GainOpen plays a "+N"
-- that rises and fades from a point.
local flying = {}
local serial = 0
local flyFrames = 30

local function refresh()
  local data = self.codeobj.GetCollectData and self.codeobj.GetCollectData()
  if not data then
    return
  end
  local p = self.panel
  if data.cCollectible then
    p.prize.text = "+" .. tostring(data.cPrize or 0)
  else
    p.prize.text = data.cHint or ""
  end
  local t = data.cTime or 0
  p.time.text = t > 0 and (tostring(math.floor(t / 60)) .. ":" .. string.format("%02d", math.floor(t % 60))) or ""
end

self.CollectOpen = function()
  self.panel._visible = true
  refresh()
end
self.CollectClose = function()
  self.panel._visible = false
end
self.CollectUpdate = function(x, y)
  self.panel._x = (x or 0) - 120
  self.panel._y = (y or 0) - 140
end
self.GainOpen = function(gain)
  if not gain then
    return
  end
  serial = serial + 1
  local g = self.gains.attach("gain", "g" .. serial)
  g._x = gain.gPosX or 0
  g._y = gain.gPosY or 0
  -- Coins rise beside the coin, gems beside the gem (the counters' own
  -- pictures); experience has no mark of its own and says what it is. The
  -- game names a gem gain "gem" (a collected gem's fly-up), or "gems".
  local kind = gain.gType or "coins"
  local gems = kind == "gem" or kind == "gems"
  local shown = gain.gIcon and true or false
  g.amount.text = "+" .. tostring(math.floor(gain.gPrize or 0)) .. (kind == "xp" and " XP" or "")
  g.icon._visible = shown and kind ~= "xp" and not gems
  g.gem._visible = shown and gems
  flying[#flying + 1] = {clip = g, life = flyFrames}
end
for _, name in ipairs({"CollectOpen", "CollectClose", "CollectUpdate", "GainOpen"}) do
  self.codeobj[name] = self[name]
end

self.panel.btn_collect.onRelease = function()
  if self.codeobj.GeneratorCollect then
    self.codeobj.GeneratorCollect()
  end
end
self.panel.btn_close.onRelease = function()
  self.panel._visible = false
  if self.codeobj.GeneratorClosed then
    self.codeobj.GeneratorClosed()
  end
end

-- Runs every frame: the list is compacted in place, so that a frame with
-- nothing flying (most of them) makes no table.
self.onEnterFrame = function()
  local count = #flying
  local kept = 0
  for i = 1, count do
    local f = flying[i]
    f.life = f.life - 1
    f.clip._y = f.clip._y - 2
    f.clip._alpha = 100 * f.life / flyFrames
    if f.life > 0 then
      kept = kept + 1
      flying[kept] = f
    else
      f.clip.remove()
    end
  end
  for i = count, kept + 1, -1 do
    flying[i] = nil
  end
end
