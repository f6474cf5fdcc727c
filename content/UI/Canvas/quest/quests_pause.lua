-- The pause between two terms: once shown it asks the game for its data
-- (GetData: title, speaker, text, seconds left, skip price). The game sends
-- the seconds left once a second (UpdateTime) and HideMe when the pause is
-- over. Skip asks the game to buy the rest of the wait (SkipPurchase), OK
-- just closes (QuestPauseOK); either way the movie closes itself.
local asked = false
local leaving = false

local function showTime(seconds)
  local s = math.max(0, math.floor(seconds or 0))
  local h = s // 3600
  local m = (s % 3600) // 60
  if h > 0 then
    self.time.text = string.format("%d:%02d:%02d", h, m, s % 60)
  else
    self.time.text = string.format("%d:%02d", m, s % 60)
  end
end

local function fill(data)
  self.title.text = data.pTitle or ""
  -- The speaker comes as its character's id: the popup shows its name.
  local giver = data.pGiver or ""
  self.giver.text = giver ~= "" and ("TXT_GIVER_" .. string.upper(giver)) or ""
  self.desc.text = data.pDesc or ""
  self.buyDesc.text = data.pBuyDesc or ""
  showTime(data.pTime)
  if data.pSkippable then
    -- A price in gems is the amount beside the gem (as the quests' help
    -- shows it), which reads the same in every language and for one gem.
    local cost = tostring(data.pSkipCost or 0)
    local gems = (data.pSkipCurrency or "gems") == "gems"
    self.btn_skip.gem._visible = gems
    self.btn_skip.label.text = gems and cost or (cost .. " " .. (data.pSkipCurrency or ""))
    self.btn_skip._visible = true
  end
end

local function leave()
  leaving = true
  self._visible = false
end

self.UpdateTime = function(seconds)
  showTime(seconds)
end
self.HideMe = function()
  leave()
end
self.codeobj.UpdateTime = self.UpdateTime
self.codeobj.HideMe = self.HideMe

self.onEnterFrame = function()
  if leaving then
    leaving = false
    _root.UnloadScreen(self._name)
    return
  end
  if not asked and self.codeobj.GetData then
    asked = true
    local data = self.codeobj.GetData()
    if data then
      fill(data)
    end
  end
end

self.btn_skip.onRelease = function()
  if leaving then
    return
  end
  if self.codeobj.SkipPurchase then
    self.codeobj.SkipPurchase()
  end
  leave()
end

self.btn_ok.onRelease = function()
  if leaving then
    return
  end
  if self.codeobj.QuestPauseOK then
    self.codeobj.QuestPauseOK()
  end
  leave()
end
