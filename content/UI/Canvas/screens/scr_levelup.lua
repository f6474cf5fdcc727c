-- The level-up announcement. Once shown it asks for its data (GetData): a
-- new level with its reward and what it opens, an environment, a new star
-- move or a mastered item, told apart by popupType. The share buttons and OK
-- report their names (ButtonClicked); the game takes the screen down after
-- OK. Opened without an announcement, OK just takes it down.
-- Icon paths are relative to the canvas folder; this movie lies one folder
-- below it, and the kit resolves a load against the loading movie's folder.
local function icon(target, path)
  if path and path ~= "" then
    ui.image(target, "../" .. path)
  end
end
local currencyIcons = {coins = "images/shop/reward_coins.tga", gems = "images/shop/reward_gems.tga"}
-- What a reward's picture shows, in words (one, several): the amount is
-- read with its word, "+10" beside an acorn alone says nothing of what the
-- ten are.
local rewardWords = {
  ["images/shop/reward_acorn.tga"] = {"TXT_LEVELUP_REWARD_ACORN", "TXT_LEVELUP_REWARD_ACORNS"},
  ["images/shop/reward_egg.tga"] = {"TXT_LEVELUP_REWARD_EGG", "TXT_LEVELUP_REWARD_EGGS"},
  ["images/shop/reward_coins.tga"] = {"TXT_LEVELUP_REWARD_COIN", "TXT_LEVELUP_REWARD_COINS"},
  ["images/shop/reward_gems.tga"] = {"TXT_LEVELUP_REWARD_GEM", "TXT_LEVELUP_REWARD_GEMS"},
}
local asked = false
local orphan = false

local function fill(d)
  local p = self.panel
  p.title.text = d.popupTitle or ""
  p.subtitle.text = d.popupSubtitle or ""
  p.item.text = d.itemName or ""
  p.move.text = d.moveName or ""
  icon(p.large, d.rewardLarge)
  if d.popupType == "level" then
    -- The level reached, in the corner beside the title: the word is a text
    -- key (read in the player's language), the number its own field.
    local level = math.floor(d.nextLevel or 0)
    if level > 0 then
      p.level.text = "TXT_LEVEL"
      p.levelNumber.text = tostring(level)
    end
    -- The reward's amount beside its picture: the data names coins and gems
    -- by their type (no icon of their own), anything else by its icon.
    local quantity = math.floor(d.rewardQuantity or 0)
    p.reward.text = quantity > 0 and ("+" .. tostring(quantity)) or ""
    local picture = d.rewardIcon or currencyIcons[d.rewardType]
    local words = picture and rewardWords[picture]
    p.rewardWord.text = (quantity > 0 and words) and words[quantity == 1 and 1 or 2] or ""
    icon(p.large, picture)
    local rewards = d.rewards
    if rewards then
      for i = 0, #rewards - 1 do
        local r = rewards[i]
        local row = p.rewards.attach("reward_row", "r" .. i)
        row._x = i * 160
        row.title.text = r.rTitle or ""
        icon(row.icon, r.rIcon)
      end
    end
  end
  -- A star move's stars, a row of them centred under its name.
  local stars = math.min(math.floor(d.showStars or 0), 10)
  for i = 0, stars - 1 do
    local star = p.stars.attach("star_icon", "s" .. i)
    star._x = (i - stars / 2) * 36 + 2
    icon(star.icon, "images/star.tga")
  end
  -- Facebook and Twitter only where this build has them; e-mail always.
  local social = d.showFacebookButton and true or false
  local networks = social and not (_root.deviceSettings and _root.deviceSettings.disableSocialFeatures)
  p.btn_twitter._visible = networks
  p.btn_facebook._visible = networks
  p.btn_email._visible = social
end

local function press(name)
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if orphan then
    if name == "ok" then
      _root.UnloadScreen(self._name)
    end
  elseif self.codeobj.ButtonClicked then
    self.codeobj.ButtonClicked(name)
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

self.panel.btn_twitter.onRelease = function() press("twitter") end
self.panel.btn_facebook.onRelease = function() press("facebook") end
self.panel.btn_email.onRelease = function() press("email") end
self.panel.btn_ok.onRelease = function() press("ok") end
