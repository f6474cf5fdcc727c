-- The experience bar: level, progress to the next level (SetXP), the
-- training item's durability bar (DamageShow, DamageFlash, DamageHide; an
-- object's wear, shown without the close, goes by itself) and
-- two boost notices (ShowBoost, UpdateBoost, HideBoost; the cross cancels a
-- boost through CancelBoost). A reward refresh flashes the bar. The game's
-- SessionEnd callback lives on codeobj; the clip's own SessionEnd(slot,
-- value) is the game telling the movie a skill slot is due, which it
-- answers with SkillSlotAvailable(slot).
local flash = 0
local damageFlash = 0
-- A bar shown without its close is an object's wear after a use (no
-- session holds it up, and nothing else takes it down): it shows the
-- change for three seconds of the movie's 30 frames a second and goes.
local kWearShownFrames = 90
local damageLeft = 0

local function setFill(clip, fraction)
  clip._xscale = math.max(0, math.min(1, fraction)) * 100
end

self.SetXP = function(level, xp, threshold, reward)
  self.bar.level.text = tostring(math.floor(level or 0))
  local total = threshold or 0
  local value = xp or 0
  self.bar.amount.text = tostring(math.floor(value)) .. " / " .. tostring(math.floor(total))
  setFill(self.bar.fill, total > 0 and value / total or 0)
  if reward then
    flash = 20
  end
end

self.SessionEnd = function(slot, value)
  if self.codeobj.SkillSlotAvailable then
    self.codeobj.SkillSlotAvailable(slot or 0)
  end
end

self.ShowMe = function() self._visible = true end
self.HideMe = function() self._visible = false end
self.TutorialPass = function() end

self.DamageShow = function(data)
  data = data or {}
  self.damage._visible = true
  self.damage.btn_close._visible = data.dHasClose and true or false
  damageLeft = data.dHasClose and 0 or kWearShownFrames
  self.damage.track._visible = data.dHasProgressBar and true or false
  self.damage.fill._visible = data.dHasProgressBar and true or false
  setFill(self.damage.fill, 1 - (data.dBarUpdate or 0) / 100)
  -- Icon paths are relative to the canvas folder, this movie one below it.
  if data.dIcon and data.dIcon ~= "" then
    ui.image(self.damage.icon, "../" .. data.dIcon)
  end
end
self.DamageFlash = function() damageFlash = 10 end
self.DamageHide = function()
  damageLeft = 0
  if self.damage._visible then
    self.damage._visible = false
    if self.codeobj.DamageBarHidden then
      self.codeobj.DamageBarHidden()
    end
  end
end

local function boostClip(group)
  if group == 1 then return self.boost1 end
  if group == 2 then return self.boost2 end
  return nil
end

self.ShowBoost = function(data)
  data = data or {}
  local clip = boostClip(data.bGroup)
  if not clip then return end
  clip._visible = true
  setFill(clip.fill, (data.bProgress or 100) / 100)
  if data.bImage and data.bImage ~= "" then
    ui.image(clip.icon, "../" .. data.bImage)
  end
end
self.UpdateBoost = function(data)
  data = data or {}
  local clip = boostClip(data.bGroup)
  if clip then
    setFill(clip.fill, (data.bProgress or 0) / 100)
  end
end
self.HideBoost = function(data)
  data = data or {}
  local clip = boostClip(data.bGroup)
  if clip then
    clip._visible = false
  end
end

for _, name in ipairs({"SetXP", "ShowMe", "HideMe", "TutorialPass", "DamageShow", "DamageFlash",
                       "DamageHide", "ShowBoost", "UpdateBoost", "HideBoost"}) do
  self.codeobj[name] = self[name]
end

self.damage.btn_close.onRelease = function()
  if self.codeobj.UserEndMinigame then
    self.codeobj.UserEndMinigame()
  end
  self.damage._visible = false
end
self.boost1.btn_cancel.onRelease = function()
  if self.codeobj.CancelBoost then self.codeobj.CancelBoost(1) end
end
self.boost2.btn_cancel.onRelease = function()
  if self.codeobj.CancelBoost then self.codeobj.CancelBoost(2) end
end

local asked = false
self.onEnterFrame = function()
  if not asked and self.codeobj.GetTutorialData then
    asked = true
    local tutorial = self.codeobj.GetTutorialData()
    if tutorial and tutorial.neverShow then
      self._visible = false
    end
  end
  if flash > 0 then
    flash = flash - 1
    self.bar.back._alpha = (flash % 4 < 2) and 100 or 60
  end
  if damageFlash > 0 then
    damageFlash = damageFlash - 1
    self.damage.back._alpha = (damageFlash % 2 == 0) and 100 or 50
  end
  -- Put away quietly: the game's DamageBarHidden ends a training session,
  -- and a wear bar belongs to none.
  if damageLeft > 0 then
    damageLeft = damageLeft - 1
    if damageLeft == 0 then
      self.damage._visible = false
    end
  end
end
