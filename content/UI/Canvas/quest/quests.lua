-- The quests panel, its notification strip and its intro balloon.
-- ShowQuests opens the panel: the game hears QuestMenuOpening and gives the
-- term (GetTermData); each task can be collected once done (CollectTask)
-- or helped while running (BuyHelp, which answers whether it was bought);
-- once every task is collected the term can be completed (TermComplete);
-- the cross closes it (MenuClosed). ShowNotification shows a task or a
-- general notice for a while and reports NotificationHidden. ShowIntro has
-- a character speak (IntroOpened); its OK reports IntroClosed(false), the
-- game's HideIntro IntroClosed(true).
-- The intro balloon stands in the upper half of the stage, under the top
-- bar, right of the balances, the experience bar and the bars under it, and
-- left of the buttons: the character it speaks of (the mentor asks for a
-- stroke on the Tumbo's head) stands in the lower half of the view, and a
-- balloon there hid its head.
local noticeFrames = 0
local noticeLength = 90
local tasks = {}

local function code(name, ...)
  local fn = self.codeobj[name]
  if fn then
    return fn(...)
  end
  return nil
end

local function taskDone(t)
  return (t.tProgress or 0) >= (t.tTotal or 1)
end

-- What a task pays, in the words the shop and the sleep streak use, one
-- amount a line: "10 XP" over "5 coins", "1 gem"; nothing for a reward of
-- none. The row's reward box is narrower than two amounts: run together,
-- the line broke between an amount and its unit ("10 XP 5" over "coins").
local function rewardText(t)
  local parts = {}
  local function add(n, one, many)
    n = math.floor(n or 0)
    if n > 0 then parts[#parts + 1] = tostring(n) .. (n == 1 and one or many) end
  end
  add(t.tRewardXP, " XP", " XP")
  add(t.tRewardCoins, " coin", " coins")
  add(t.tRewardGems, " gem", " gems")
  return table.concat(parts, "\n")
end

local function fillTask(row, t)
  row.title.text = t.tTitle or ""
  row.desc.text = t.tDesc or ""
  row.progress.text = tostring(t.tProgress or 0) .. "/" .. tostring(t.tTotal or 0)
  row.reward.text = rewardText(t)
  local active = t.tActive and true or false
  row.btn_collect._visible = active and taskDone(t)
  row.btn_help._visible = active and not taskDone(t) and not t.tHelpLocked
  -- The mentor's help costs gems (the gem beside the amount), or is free.
  local cost = t.tHelpCost or 0
  row.btn_help.gem._visible = cost > 0
  row.btn_help.label.text = cost > 0 and tostring(cost) or "TXT_FREE"
  row.done._visible = t.tCompleted and true or false
  row._visible = true
end

local function fill()
  local data = code("GetTermData")
  if not data then
    return
  end
  local panel = self.panel
  panel.title.text = data.termTitle or ""
  panel.desc.text = data.termDesc or ""
  -- The giver comes as its character's id: the panel shows its name.
  local giver = data.termGiver or ""
  panel.giver.text = giver ~= "" and ("TXT_GIVER_" .. string.upper(giver)) or ""
  for i, icon in ipairs({data.reward_icon1, data.reward_icon2}) do
    if icon and icon ~= "" then
      local loader = MovieClipLoader()
      loader.loadClip(icon, panel["reward" .. i])
    end
  end
  tasks = {}
  local list = data.termTasks
  local count = list and #list or 0
  local allCollected = count > 0
  for i = 0, 3 do
    local row = panel["task" .. i]
    if i < count then
      local t = list[i]
      tasks[i] = t
      fillTask(row, t)
      allCollected = allCollected and (t.tCompleted and true or false)
    else
      row._visible = false
    end
  end
  panel.btn_term._visible = allCollected
end

self.ShowQuests = function()
  if self.buttonHidden then
    return
  end
  code("QuestMenuOpening")
  fill()
  self.panel._visible = true
end
self.UpdateTasks = function(forced)
  if self.panel._visible then
    fill()
  end
end
-- While the first-run tutorial hides the quests (HideMe, or its answer
-- when the movie asks), the panel and the strip stay out of sight and the
-- main menu's quests button is hidden (it reads buttonHidden); a
-- character's intro still shows, the movie up only while it does.
self.buttonHidden = false
local function setHidden(hidden)
  self.buttonHidden = hidden
  if hidden then
    self.panel._visible = false
    self.notice._visible = false
    noticeFrames = 0
  end
  self._visible = not hidden or self.intro._visible
end
self.ShowMe = function() setHidden(false) end
self.HideMe = function() setHidden(true) end

self.ShowNotification = function(data)
  data = data or {}
  local notice = self.notice
  notice.pause._visible = data.tIconPause and true or false
  if data.tFullNotification then
    notice.title.text = data.tTitle or ""
    notice.desc.text = data.tDesc or ""
    notice.progress.text = tostring(data.tProgress or 0) .. "/" .. tostring(data.tTotal or 0)
  else
    notice.title.text = "TXT_QUESTS"
    notice.desc.text = ""
    notice.progress.text = ""
  end
  notice._visible = true
  noticeFrames = noticeLength
end
self.ClearNotification = function()
  self.notice._visible = false
  noticeFrames = 0
end

local function closeIntro(byGame)
  if not self.intro._visible then
    return
  end
  self.intro._visible = false
  if self.buttonHidden then
    self._visible = false
  end
  code("IntroClosed", byGame)
end
local shownHead = nil
self.ShowIntro = function(data)
  data = data or {}
  self.intro.title.text = data.fTitle or ""
  self.intro.body.text = data.fText or ""
  -- The speaker comes as its character's id, as the panel's giver does.
  local head = data.fHead or ""
  self.intro.head.text = head ~= "" and ("TXT_GIVER_" .. string.upper(head)) or ""
  -- The speaker's portrait, drawn for each character that speaks.
  if head ~= "" and head ~= shownHead then
    shownHead = head
    ui.image(self.intro.face, "../images/head_" .. string.lower(head) .. ".tga")
  end
  self.intro._visible = true
  self._visible = true
  code("IntroOpened")
end
self.HideIntro = function()
  closeIntro(true)
end

for _, name in ipairs({"ShowQuests", "UpdateTasks", "ShowMe", "HideMe", "ShowNotification", "ClearNotification",
                       "ShowIntro", "HideIntro"}) do
  self.codeobj[name] = self[name]
end

for i = 0, 3 do
  local row = self.panel["task" .. i]
  row.btn_collect.onRelease = function()
    code("CollectTask", i)
    fill()
  end
  row.btn_help.onRelease = function()
    code("QuestHelpClicked", i)
    if code("BuyHelp", i) then
      fill()
    end
  end
end

self.panel.btn_close.onRelease = function()
  self.panel._visible = false
  code("MenuClosed")
end
self.panel.btn_term.onRelease = function()
  self.panel._visible = false
  code("TermRewardCollect")
  code("TermComplete")
end
self.intro.btn_ok.onRelease = function()
  closeIntro(false)
end

local asked = false
self.onEnterFrame = function()
  if not asked and self.codeobj.GetTutorialData then
    asked = true
    local tutorial = code("GetTutorialData")
    if tutorial and tutorial.neverShow then
      setHidden(true)
    end
  end
  if noticeFrames > 0 then
    noticeFrames = noticeFrames - 1
    if noticeFrames == 0 then
      self.notice._visible = false
      code("NotificationHidden")
    end
  end
end
