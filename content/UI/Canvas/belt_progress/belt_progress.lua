-- The belt column: one row per level, the highest first, coloured with its
-- belt (pBelt0), marked past, current or to come, with what the level opens
-- and how many friends wear it. The current belt's row is scrolled into view
-- and the player's picture (the exported "_image0-nopack", drawn by the game)
-- shows beside the column. CreateMenu rebuilds the column from GetData; the
-- social buttons report their names (ButtonPressed); OK takes the screen down.
-- Icon paths are relative to the canvas folder; this movie lies one folder
-- below it, and the kit resolves a load against the loading movie's folder.
local function icon(target, path)
  if path and path ~= "" then
    ui.image(target, "../" .. path)
  end
end
-- What a level opens, and its state, in the player's words.
local places = {hills = "TXT_ENV_HILLS", home = "TXT_BELT_HOME", temple = "TXT_ENV_TEMPLE"}
local animals = {chicken = "TXT_BELT_CHICKEN", squirrel = "TXT_BELT_SQUIRREL"}
local states = {current = "TXT_BELT_CURRENT", past = "TXT_BELT_PAST"}
local function channel(v)
  return math.max(0, math.min(255, math.floor(v or 0)))
end
local rows = {}
local first = 0
local visible = 7
local asked = false

local function press(name)
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if self.codeobj.ButtonPressed then
    self.codeobj.ButtonPressed(name)
  end
end

local function layout()
  first = ui.list(rows, first, visible, 0, 84)
end

local function build()
  for _, row in ipairs(rows) do
    row.remove()
  end
  rows = {}
  local data = self.codeobj.GetData and self.codeobj.GetData()
  if not data or not data.belts then
    layout()
    return
  end
  local belts = data.belts
  local current = 0
  for i = 0, #belts - 1 do
    local b = belts[i]
    local row = self.panel.list.attach("belt_row", "belt" .. i)
    row.level.text = tostring(math.floor(b.pLevel or 0))
    row.state.text = states[b.pState] or ""
    if b.pBelt0 then
      local r, g, bl = b.pBelt0[0], b.pBelt0[1], b.pBelt0[2]
      row.belt.band.colour = channel(r) * 65536 + channel(g) * 256 + channel(bl)
      row.belt.band._alpha = 100
      row.belt.band._visible = true
      row.belt._xscale = 100
      row.back._alpha = 60 + math.floor((r + g + bl) / 20)
    else
      row.belt._visible = false
    end
    row.info.text = b.pLocation and places[b.pLocation] or ""
    row.animal.text = b.pAnimal and animals[b.pAnimal] or ""
    row.friends.text = b.pFriends and (tostring(#b.pFriends) .. " friends") or ""
    icon(row.item, b.pItem)
    if b.pPlayer then
      current = i
      row.extra.text = tostring(math.floor(b.pCurrent or 0)) .. " / " .. tostring(math.floor(b.pRequired or 0))
      self.panel.player.name.text = b.pName or ""
      self.panel.player.xp.text = row.extra.text
    end
    rows[#rows + 1] = row
  end
  first = current - 3
  layout()
  local social = self.codeobj.GetSocialData and self.codeobj.GetSocialData()
  self.panel.btn_like._visible = social and social.sFacebookLike and true or false
  -- The invitations only where this build has Facebook or Twitter.
  local networks = not (_root.deviceSettings and _root.deviceSettings.disableSocialFeatures)
  self.panel.btn_invite_fb._visible = networks
  self.panel.btn_invite_tw._visible = networks
end

ui.invokable(self, "CreateMenu", function() build() end)

self.onEnterFrame = function()
  if not asked and self.codeobj.GetData then
    asked = true
    build()
  end
end

self.panel.btn_up.onRelease = function()
  first = first - 1
  layout()
end
self.panel.btn_down.onRelease = function()
  first = first + 1
  layout()
end
self.panel.btn_like.onRelease = function() press("facebook_like") end
self.panel.btn_invite_fb.onRelease = function() press("invite_facebook") end
self.panel.btn_invite_tw.onRelease = function() press("invite_twitter") end
self.panel.btn_ok.onRelease = function()
  if _root.UnloadScreen then
    _root.UnloadScreen(self._name)
  end
end
