-- The customisation screen: the Tumbo's name (GetName) with a rename button
-- (EditName: the game opens the keyboard and sends each change back with
-- UpdateName) and a button that opens the inventory on the clothes. The
-- world keeps running behind it; the cross takes the screen down.
-- Renaming brings up keys on the screen, so a finger alone can type: each
-- key goes to the game's text entry (NameKey, NameDelete, NameDone), which
-- a device keyboard feeds as well.
local asked = false

local function code(name, ...)
  local fn = self.codeobj[name]
  if fn then
    return fn(...)
  end
  return nil
end

ui.invokable(self, "UpdateName", function(text)
  self.panel.name.text = text or ""
end)
-- The entry finished (the keys' OK or a device's Return): the keys go.
ui.invokable(self, "NameEntryEnded", function()
  self.keys._visible = false
end)

self.onEnterFrame = function()
  if not asked and self.codeobj.GetName then
    asked = true
    self.panel.name.text = code("GetName") or ""
    if _root.inventory and _root.inventory.OpenInventory then
      _root.inventory.OpenInventory()
    end
  end
end

local function tap()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
end

local keysBuilt = false
-- A key of the on-screen keyboard; scale widens it (percent of one key).
local function key(name, x, y, text, scale, onRelease)
  local k = self.keys.attach("key", name)
  k._x = x
  k._y = y
  k._xscale = scale or 100
  k.label.text = text
  k.onRelease = function()
    tap()
    onRelease()
  end
  return k
end

-- Three rows of letters, then delete, OK and space; 66 pixels a key.
local function buildKeys()
  if keysBuilt then
    return
  end
  keysBuilt = true
  local rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}
  for r, letters in ipairs(rows) do
    for i = 1, #letters do
      local letter = string.sub(letters, i, i)
      key("key_" .. letter, (r - 1) * 32 + (i - 1) * 66, (r - 1) * 58, letter, 100, function()
        code("NameKey", letter)
      end)
    end
  end
  key("key_delete", 64 + 7 * 66, 116, "<", 210, function() code("NameDelete") end)
  key("key_done", 0, 174, "OK", 200, function()
    self.keys._visible = false
    code("NameDone")
  end)
  key("key_space", 132, 174, "", 500, function() code("NameKey", " ") end)
end

self.panel.btn_edit.onRelease = function()
  tap()
  buildKeys()
  self.keys._visible = true
  code("EditName")
end
self.panel.btn_dress.onRelease = function()
  if _root.inventory and _root.inventory.OpenInventory then
    _root.inventory.OpenInventory()
  end
end
self.btn_close.onRelease = function()
  if _root.inventory and _root.inventory.InventoryAllClose then
    _root.inventory.InventoryAllClose()
  end
  if _root.UnloadScreen then
    _root.UnloadScreen(self._name)
  end
end
