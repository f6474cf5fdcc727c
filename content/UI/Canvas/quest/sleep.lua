-- The sleep streak: seven days with their rewards (GetSleepData), the day to
-- collect lit, the days done and the next one marked. Collect asks the game
-- for the reward (CollectSleepReward) and asks again for the days; the close
-- button tells the game (SleepClosed), which takes the popup down.
local asked = false
local days = {}

-- "1 coin", "2 coins".
local function amount(n, one, many)
  n = math.floor(n)
  return tostring(n) .. (n == 1 and one or many)
end

local function rewardText(d)
  if d.tRewardXP then return tostring(math.floor(d.tRewardXP)) .. " XP" end
  if d.tRewardCoins then return amount(d.tRewardCoins, " coin", " coins") end
  if d.tRewardGems then return amount(d.tRewardGems, " gem", " gems") end
  return ""
end

local function build()
  for _, day in ipairs(days) do
    day.remove()
  end
  days = {}
  local data = self.codeobj.GetSleepData and self.codeobj.GetSleepData()
  local collectible = false
  if data then
    self.panel.title.text = data.sleepTitle or ""
    local list = data.sleepDays
    if list then
      for i = 0, #list - 1 do
        local d = list[i]
        local box = self.panel.days.attach("day", "d" .. i)
        box._x = i * 126
        box.title.text = d.tTitle or ""
        box.reward.text = rewardText(d)
        if d.tCollectible then
          box.glow._visible = true
          box.state.text = "TXT_SLEEP_COLLECT"
          collectible = true
        elseif d.tCompleted then
          box.state.text = "TXT_SLEEP_DONE"
          box.back._alpha = 50
        elseif d.tActive then
          box.state.text = "TXT_SLEEP_NEXT"
        end
        if i == 0 then
          self.panel.desc.text = d.tDesc or ""
        end
        days[#days + 1] = box
      end
    end
  end
  self.panel.btn_collect._visible = collectible
end

self.onEnterFrame = function()
  if asked or not self.codeobj.GetSleepData then
    return
  end
  asked = true
  build()
end

self.panel.btn_collect.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if self.codeobj.CollectSleepReward then
    self.codeobj.CollectSleepReward()
  end
  build()
end

self.panel.btn_close.onRelease = function()
  if self.codeobj.SleepClosed then
    self.codeobj.SleepClosed()
  else
    _root.UnloadScreen(self._name)
  end
end
