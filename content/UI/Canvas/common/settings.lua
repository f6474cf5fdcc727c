-- The settings menu. It builds its buttons from the game's data (GetData)
-- and reports each press by its name (ButtonPressed); the game answers with
-- CreateMenu, which rebuilds the labels. Closing tells the game
-- (MenuClosed) and removes the sub-screen through the canvas.
local file = "common/settings.gfx"
local built = false

-- Button name -> how its label reads from the data, and (optionally) whether
-- the data offers it: entries whose feature this build lacks stay hidden.
local function facebook(d) return d.sFacebookShown end
local function twitter(d) return d.sTwitterShown end
local rows = {
  {"sfx", function(d) return (d.sAudio == 1) and "TXT_SFX_ON" or "TXT_SFX_OFF" end},
  {"music", function(d) return (d.sMusic == 1) and "TXT_MUSIC_ON" or "TXT_MUSIC_OFF" end},
  {"opt-out", function(d) return d.sMobileData and "TXT_WIFI_ONLY" or "TXT_MOBILE_DATA" end},
  {"credits", function() return "TXT_CREDITS" end},
  {"facebook_sign", function(d) return d.sFacebookSign and "TXT_FB_LOGOUT" or "TXT_FB_LOGIN" end, facebook},
  {"facebook_like", function() return "TXT_FB_LIKE" end, facebook},
  {"twitter_follow", function() return "TXT_TW_FOLLOW" end, twitter},
  {"gamecentre", function() return "TXT_GAMECENTRE" end},
  {"invite_facebook", function() return "TXT_INVITE_FB" end, facebook},
  {"invite_twitter", function() return "TXT_INVITE_TW" end, twitter},
  {"invite_email", function() return "TXT_INVITE_EMAIL" end},
  {"rate", function(d) return d.sRated and "TXT_RATED" or "TXT_RATE" end, function(d) return d.sRateShown end},
  {"pushn_permission", function() return "TXT_PUSH" end},
  {"suggestion", function() return "TXT_SUGGESTION" end},
  {"bug", function() return "TXT_BUG" end},
  {"legal", function() return "TXT_LEGAL" end},
  {"restore", function() return "TXT_RESTORE_PURCHASES" end},
}

local function press(name)
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
  if self.codeobj.ButtonPressed then
    self.codeobj.ButtonPressed(name)
  end
end

self.CreateMenu = function()
  local data = self.codeobj.GetData and self.codeobj.GetData()
  if not data then
    return
  end
  local menu = self.panel.menu
  local shown = 0
  for _, row in ipairs(rows) do
    local name = row[1]
    local b = menu[name]
    if not b then
      b = ui.button(menu, name, 0, 0, "", function() press(name) end)
    end
    local visible = (row[3] == nil) or (row[3](data) and true or false)
    b._visible = visible
    if visible then
      -- Two columns, filled in order by the entries on offer.
      b._x = (shown % 2) * 330
      b._y = math.floor(shown / 2) * 56
      shown = shown + 1
    end
    b.label.text = row[2](data)
    if name == "restore" then
      -- Only a store with products that are kept has anything to restore.
      b._visible = data.sShowRestore and true or false
    end
  end
  self.panel.user.text = data.sUserID or ""
  self.panel.build.text = (data.sBuildVer or "") .. "  " .. (data.sInternalVer or "")
  built = true
end
self.codeobj.CreateMenu = self.CreateMenu

self.panel.btn_close.onRelease = function()
  if self.codeobj.MenuClosed then
    self.codeobj.MenuClosed()
  end
  if _root.UnloadSubScreen then
    _root.UnloadSubScreen(self._name, file)
  end
end

self.onEnterFrame = function()
  if not built and self.codeobj.GetData then
    self.CreateMenu()
  end
end
