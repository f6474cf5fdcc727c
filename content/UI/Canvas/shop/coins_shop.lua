-- The coin shop: the packs the game lists (GetData) as rows that scroll by
-- whole rows; a tap on a row reports its place in the list
-- (CurrencyPackSelected). The game rebuilds the list with CreateMenu once the
-- store's prices are known and ends a store purchase with PurchaseClose. The
-- close button tells the game (ExitCoinShop) and takes the shop down.
-- Icon paths are relative to the canvas folder; this movie lies one folder
-- below it, and the kit resolves a load against the loading movie's folder.
local function icon(target, path)
  if path and path ~= "" then
    ui.image(target, "../" .. path)
  end
end
local rows = {}
local first = 0
local visible = 5
local asked = false

local function tap()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
end

local function layout()
  first = ui.list(rows, first, visible, 0, 100)
  self.panel.empty._visible = #rows == 0
  -- The arrows show only while there is a row to scroll to.
  self.panel.btn_up._visible = first > 0
  self.panel.btn_down._visible = first < #rows - visible
end

local function build()
  for _, row in ipairs(rows) do
    row.remove()
  end
  rows = {}
  local packs = self.codeobj.GetData and self.codeobj.GetData()
  if packs then
    for i = 0, #packs - 1 do
      local pack = packs[i]
      local row = self.panel.list.attach("pack_row", "pack" .. i)
      row.title.text = pack.pTitle or ""
      if pack.pAmount then
        row.amount.text = tostring(math.floor(pack.pAmount)) .. " " .. (pack.pCurrency or "")
      end
      row.special.text = pack.pSpecialText or ""
      local price = pack.pBuyPrice
      if type(price) == "number" then
        price = tostring(math.floor(price)) .. " " .. (pack.pBuyFor or "")
      end
      row.price.text = price or ""
      icon(row.icon, pack.pImage)
      local index = i
      row.onRelease = function()
        tap()
        if self.codeobj.CurrencyPackSelected then
          self.codeobj.CurrencyPackSelected(index)
        end
      end
      rows[#rows + 1] = row
    end
  end
  layout()
end

ui.invokable(self, "CreateMenu", function() build() end)
-- A store purchase ended: the list stays for the next pick.
ui.invokable(self, "PurchaseClose", function() layout() end)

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
self.panel.btn_close.onRelease = function()
  tap()
  if self.codeobj.ExitCoinShop then
    self.codeobj.ExitCoinShop()
  end
  if _root.UnloadScreen then
    _root.UnloadScreen(self._name)
  end
end
