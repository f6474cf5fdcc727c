-- The inventory: the catalogue's categories as tabs (GetCategories) and the
-- chosen category's items as a grid (GetItems). OpenInventory (the main
-- menu's shop button, or the customisation screen's dress button) opens it.
-- A shop item opens its details (GetData, or GetCustomiseItemData while
-- dressing) with up to two price slots (BuyItem, or ItemPurchaseAttempt for
-- a locked slot); a broken item's details offer the repair (FixNow); an
-- owned item is used at once (InventoryItemAction). The game opens the place
-- panel (InventoryPlaceOpen), the balloon panel (InventoryInteractiveOpen)
-- and the cleanup question (OpenCleanupConfirmation); the movie reports the
-- player's answers. Icon paths are relative to the canvas folder.
local categories = {}
local tabs = {}
local cells = {}
local current = -1
local firstTab = 0
local visibleTabs = 7
local customising = false
local detail = nil        -- {k, i, data} of the open details
local cleanupItem = nil   -- the item waiting for the cleanup answer
local noticeFrames = 0

local function code(name, ...)
  local fn = self.codeobj[name]
  if fn then
    return fn(...)
  end
  return nil
end

local function tap()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
end

local function icon(target, path)
  if path and path ~= "" then
    ui.image(target, "../" .. path)
  end
end

local function number(v)
  if type(v) == "number" then
    return tostring(math.floor(v))
  end
  return v and tostring(v) or ""
end

-- The nearest of the cell's swatches to an {r, g, b} colour.
local swatches = {
  {"white", 242, 242, 236}, {"yellow", 240, 200, 20}, {"black", 32, 32, 32},
  {"blue", 40, 70, 160}, {"red", 170, 30, 30}, {"grey", 144, 144, 144},
}
local function showSwatch(clip, colour)
  local best, bestDistance = nil, nil
  for _, s in ipairs(swatches) do
    clip[s[1]]._visible = false
    if colour then
      local d = (s[2] - (colour[0] or 0)) ^ 2 + (s[3] - (colour[1] or 0)) ^ 2 + (s[4] - (colour[2] or 0)) ^ 2
      if not bestDistance or d < bestDistance then
        best, bestDistance = s[1], d
      end
    end
  end
  if best then
    clip[best]._visible = true
  end
  clip._visible = best ~= nil
end

local function layoutTabs()
  firstTab = ui.list(tabs, firstTab, visibleTabs, 0, 0)
  -- The arrows show only while there is a tab to scroll to.
  self.panel.btn_left._visible = firstTab > 0
  self.panel.btn_right._visible = firstTab < #tabs - visibleTabs
  local shown = 0
  for n, tab in ipairs(tabs) do
    if tab._visible then
      tab._x = shown * 124
      tab._y = 0
      shown = shown + 1
    end
  end
end

local function fillCell(cell, item)
  cell.title.text = item.itemTitle or ""
  local status = item.itemStatus or "shop"
  local line = ""
  cell.timer.text = ""
  if status == "shop" then
    if item.itemPriceIAP then
      line = item.itemPriceIAP
    elseif item.itemFree then
      line = "TXT_FREE"
    elseif item.itemPriceCoins ~= nil or item.itemPriceGems ~= nil then
      -- The game writes the price with its amount, or the level it opens at.
      line = item.itemPriceText or ""
    end
  elseif status == "broken" then
    line = "TXT_BROKEN"
    cell.timer.text = number(item.itemFixTime) .. "s" .. (item.itemFixPaused and " ||" or "")
  else
    line = "TXT_OWNED"
    if item.itemOwned then
      line = "x" .. number(item.itemOwned)
    end
  end
  cell.status.text = line
  cell.selected._visible = item.itemSelected and true or false
  cell.quest._visible = item.itemQuest and true or false
  cell.new._visible = (not item.itemQuest) and item.itemNew and true or false
  if item.itemType == "colour" then
    showSwatch(cell.swatch, item.itemColour1)
  else
    cell.swatch._visible = false
    icon(cell.icon, item.itemImage)
  end
  cell.item = item
end

local function clearCells()
  for _, cell in ipairs(cells) do
    cell.remove()
  end
  cells = {}
end

local openDetails

local function showItems(k)
  clearCells()
  current = k
  for n, tab in ipairs(tabs) do
    tab.selected._visible = tab.k == k
  end
  local items = code("GetItems", k)
  local count = items and #items or 0
  for i = 0, count - 1 do
    local cell = self.panel.grid.attach("item_cell", "item" .. i)
    cell._x = (i % 5) * 166
    cell._y = math.floor(i / 5) * 190
    fillCell(cell, items[i])
    local index = i
    cell.onRelease = function()
      tap()
      local item = cell.item
      if item.itemStatus == "owned" and not customising then
        code("InventoryItemAction", current, index)
        return
      end
      openDetails(current, index)
    end
    cells[#cells + 1] = cell
  end
  self.panel.empty.text = count == 0 and "TXT_COMING_SOON" or ""
end

local function build()
  for _, tab in ipairs(tabs) do
    tab.remove()
  end
  tabs = {}
  local reply = code("GetCategories")
  if not reply then
    return
  end
  customising = not reply.hasCleanup
  self.panel.btn_cleanup._visible = reply.hasCleanup and true or false
  self.panel.title.text = customising and "TXT_CUSTOMISE" or "TXT_INVENTORY"
  categories = reply.catItems
  local count = categories and #categories or 0
  local first = -1
  for k = 0, count - 1 do
    local c = categories[k]
    if c.cVisible then
      local tab = self.panel.tabs.attach("cat_tab", "cat" .. k)
      tab.k = k
      -- A shop tab is labelled by its category's text ("TXT_CAT_" and the
      -- id in capitals); dressing tabs show their pictures only.
      tab.title.text = c.cTitle and ("TXT_CAT_" .. string.upper(c.cTitle)) or ""
      -- A locked tab says the level it opens at in the words the locked
      -- cards use, over its picture: "Opens at level" (a key, so in the
      -- player's language) and the level under it, white over a dark
      -- shade a pixel down and right. The picture is faded into the tab's
      -- face beneath them: the words read over a light picture too, and a
      -- faded tab looks shut at a glance.
      local locked = c.cLocked ~= nil
      tab.icon._alpha = locked and 30 or 100
      tab.lockLabel._visible = locked
      tab.lockLabelShade._visible = locked
      tab.lock.text = locked and number(c.cLocked) or ""
      tab.lockShade.text = tab.lock.text
      tab.quest._visible = c.cQuest and true or false
      tab.new._visible = c.cNew and true or false
      icon(tab.icon, c.cImage)
      tab.onRelease = function()
        tap()
        if code("CategoryRestricted", tab.k) then
          code("PurchaseCategory", tab.k)
          return
        end
        if c.cLocked then
          openDetails(tab.k, -1)
          return
        end
        if customising and not code("CustomisationAllowed", tab.k) then
          local locked = code("GetCustomisationLockedData", tab.k)
          openDetails(tab.k, -1, locked)
          return
        end
        showItems(tab.k)
      end
      tabs[#tabs + 1] = tab
      if first < 0 and not c.cLocked then
        first = k
      end
    end
  end
  layoutTabs()
  if current < 0 or current >= count or not categories[current].cVisible then
    current = first
  end
  if current >= 0 then
    showItems(current)
  else
    clearCells()
  end
end

local function slotText(data, n)
  local currency = data["itemCurrency" .. n]
  local price = data["itemPrice" .. n]
  if currency == nil and price == nil then
    return nil
  end
  local t = data["itemPriceText" .. n] or (number(price) .. " " .. (currency or ""))
  if data["itemLocked" .. n] then
    t = t .. " (" .. (data["itemLockText" .. n] or "TXT_LOCKED") .. ")"
  end
  return t
end

-- What a session with the item yields; an item that yields nothing (a
-- potion) says nothing rather than "0 XP  0 coins".
local function yieldsText(o)
  local text = ""
  if o.itemSessionYieldExp and o.itemSessionYieldExp > 0 then text = text .. number(o.itemSessionYieldExp) .. " XP  " end
  if o.itemSessionYieldCoins and o.itemSessionYieldCoins > 0 then
    text = text .. number(o.itemSessionYieldCoins) .. (math.floor(o.itemSessionYieldCoins) == 1 and " coin" or " coins")
  end
  return text
end

local function showDetails(data)
  local d = self.details
  d.name.text = data.itemName or ""
  d.description.text = data.itemDescription or ""
  d.yields.text = yieldsText(data)
  -- The explanation of a level gate shows only while the slot is locked.
  d.lock.text = data.itemNoTweeting or (data.itemLocked1 and data.itemLockExplanation1) or ""
  d.lockLevel.text = ""
  if data.itemUnlockLevel and type(data.itemUnlockLevel) == "number" and data.itemUnlockLevel >= 0 then
    -- A locked category's box, in the locked tab's words.
    d.lock.text = "TXT_LOCKED"
    d.lockLevel.text = number(data.itemUnlockLevel)
  end
  if data.itemLocked1 and not data.itemCurrency1 then
    d.lock.text = data.itemLockText1 or ""
  end
  local one = slotText(data, 1)
  local two = slotText(data, 2)
  d.btn_slot1._visible = one ~= nil
  d.btn_slot1.label.text = one or ""
  d.btn_slot2._visible = two ~= nil
  d.btn_slot2.label.text = two or ""
  local discount = data.itemPriceDiscount1 or data.itemPriceDiscount2
  d.discount.text = discount and ("-" .. number(discount) .. "%") or ""
  icon(d.icon, data.itemIcon)
  d._visible = true
end

openDetails = function(k, i, given)
  local data = given
  if not data then
    if i >= 0 then
      code("PurchasePopupOpen", k, i)
    end
    if customising and i >= 0 then
      data = code("GetCustomiseItemData", k, i)
    else
      data = code("GetData", k, i)
    end
  end
  if not data then
    return
  end
  detail = {k = k, i = i, data = data}
  showDetails(data)
end

local function closeDetails(report)
  self.details._visible = false
  if detail and report then
    code("PopupClose")
  end
  detail = nil
end

local function slotPressed(n)
  if not detail or detail.i < 0 then
    return
  end
  tap()
  local data = detail.data
  local k, i = detail.k, detail.i
  local currency = data["itemCurrency" .. n]
  local cell = cells[i + 1]
  local status = cell and cell.item and cell.item.itemStatus
  if status == "broken" or currency == "tweet" or currency == "video" then
    if data["itemLocked" .. n] then
      return
    end
    code("FixNow", k, i, n)
    closeDetails(true)
    return
  end
  if data["itemLocked" .. n] then
    code("ItemPurchaseAttempt", k, i, n)
    return
  end
  code("BuyItem", k, i, n)
  closeDetails(true)
end

local function close()
  closeDetails(true)
  self.panel._visible = false
  code("InventoryClose")
  if customising then
    code("ExitCustomisation")
  end
end

local function open()
  current = -1
  self.panel._visible = true
  self.cleanup._visible = false
  build()
end

ui.invokable(self, "OpenInventory", open)
ui.invokable(self, "InventoryHighlight", function()
  if self.panel._visible then
    for _, tab in ipairs(tabs) do
      local c = categories[tab.k]
      tab.quest._visible = c and c.cQuest and true or false
    end
  end
end)
ui.invokable(self, "ShowMe", function() self._visible = true end)
ui.invokable(self, "HideMe", function() self._visible = false end)
ui.invokable(self, "UpdateTutorialData", function() end)
ui.invokable(self, "CreateItems", function(k)
  if self.panel._visible and (k == nil or k == current or k < 0) then
    showItems(current)
  end
end)
ui.invokable(self, "InventoryAllClose", function()
  closeDetails(false)
  self.panel._visible = false
  self.cleanup._visible = false
end)
ui.invokable(self, "SpecialPurchaseCancelled", function() end)
ui.invokable(self, "UpdatePurchaseData", function(o)
  if detail and o then
    for n = 1, 2 do
      if o["itemPrice" .. n] then
        detail.data["itemPrice" .. n] = o["itemPrice" .. n]
      end
    end
    showDetails(detail.data)
  end
end)
ui.invokable(self, "PlaceItemEnable", function() self.place.btn_confirm._alpha = 100 end)
ui.invokable(self, "PlaceItemDisable", function() self.place.btn_confirm._alpha = 40 end)
ui.invokable(self, "PlaceItemRotationEnable", function() self.place.btn_rotate._visible = true end)
ui.invokable(self, "PlaceItemRotationDisable", function() self.place.btn_rotate._visible = false end)
ui.invokable(self, "PlacementAction", function() self.place._visible = false end)
ui.invokable(self, "InventoryPlaceOpen", function(o)
  closeDetails(false)
  self.panel._visible = false
  local p = self.place
  local info = ""
  if o then
    info = yieldsText(o)
    p.btn_howto._visible = o.hasInstructions and true or false
    local buttons = not o.noButtons
    p.btn_confirm._visible = buttons
    p.btn_cancel._visible = buttons
    p.btn_rotate._visible = buttons
  end
  p.info.text = info
  p._visible = true
  code("StartPlaceMode")
end)
ui.invokable(self, "InventoryPlaceUpdate", function(x, y) end)
ui.invokable(self, "InventoryPlaceTimerShow", function(o)
  self.place.timer.text = o and number(o.timerDuration) or ""
  self.place.timer._visible = true
end)
ui.invokable(self, "InventoryPlaceTimerHide", function() self.place.timer._visible = false end)
local function refreshBalloon()
  local info = code("GetInteractiveIcon")
  if info then
    self.balloon.count.text = number(info.count)
    icon(self.balloon.icon, info.imagePath)
  end
end
ui.invokable(self, "InventoryInteractiveOpen", function()
  closeDetails(false)
  self.panel._visible = false
  refreshBalloon()
  self.balloon._visible = true
end)
ui.invokable(self, "EndInteractiveModeFn", function() self.balloon._visible = false end)
ui.invokable(self, "OpenCleanupConfirmation", function(o)
  cleanupItem = o and o.cShopID or nil
  self.cleanup.title.text = o and o.cTitle or "TXT_CLEANUP_CLEARENVIRONMENT"
  self.cleanup._visible = true
end)
ui.invokable(self, "UpdateSingleItem", function(k, i, running)
  if not self.panel._visible or k ~= current then
    return
  end
  local list = code("GetItemUpdate", k, i)
  local cell = cells[i + 1]
  if list and #list > 0 and cell then
    fillCell(cell, list[0])
  end
end)
ui.invokable(self, "RefreshCurrentCategory", function()
  if self.panel._visible and current >= 0 then
    showItems(current)
  end
end)
ui.invokable(self, "ShowRepairNotification", function()
  self.notice._visible = true
  noticeFrames = 90
end)
ui.invokable(self, "CloseLargePopup", function() closeDetails(false) end)

-- The first-run tutorial may keep this hidden from the start.
local askedTutorial = false
local function askTutorial()
  askedTutorial = askedTutorial or ui.askTutorial(self)
end

self.onEnterFrame = function()
  askTutorial()
  if noticeFrames > 0 then
    noticeFrames = noticeFrames - 1
    if noticeFrames == 0 then
      self.notice._visible = false
    end
  end
end

self.panel.btn_close.onRelease = function()
  tap()
  close()
end
self.panel.btn_left.onRelease = function()
  firstTab = firstTab - 1
  layoutTabs()
end
self.panel.btn_right.onRelease = function()
  firstTab = firstTab + 1
  layoutTabs()
end
self.panel.btn_cleanup.onRelease = function()
  tap()
  if code("CleanupConfirm") then
    cleanupItem = nil
    self.cleanup.title.text = "TXT_CLEANUP_CLEARENVIRONMENT"
    self.cleanup._visible = true
  end
end
self.details.btn_close.onRelease = function()
  tap()
  closeDetails(true)
end
self.details.btn_slot1.onRelease = function() slotPressed(1) end
self.details.btn_slot2.onRelease = function() slotPressed(2) end
self.place.btn_confirm.onRelease = function()
  tap()
  self.place._visible = false
  code("ItemPlacement", true)
end
self.place.btn_cancel.onRelease = function()
  tap()
  self.place._visible = false
  code("ItemPlacement", false)
end
self.place.btn_rotate.onRelease = function() code("ItemRotate") end
self.place.btn_howto.onRelease = function() code("ShowInstructions") end
-- A finger held on the floor blows a balloon up under it and may carry it
-- off by its string: the game's touch does both, so the area hands the
-- finger on and only counts the balloons left once it lifts.
self.balloon.area.touchThrough = true
self.balloon.area.onRelease = function() refreshBalloon() end
self.balloon.area.onReleaseOutside = function() refreshBalloon() end
self.balloon.btn_done.onRelease = function()
  self.balloon._visible = false
  code("EndInteractiveMode")
end
self.cleanup.btn_yes.onRelease = function()
  tap()
  self.cleanup._visible = false
  if cleanupItem then
    code("CleanupConfirmed", cleanupItem)
  else
    code("CleanItems")
  end
  cleanupItem = nil
end
self.cleanup.btn_no.onRelease = function()
  self.cleanup._visible = false
  if cleanupItem then
    code("CleanupCancelled")
  else
    code("CleanItemsCancel")
  end
  cleanupItem = nil
end
