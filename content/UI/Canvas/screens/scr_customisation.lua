-- The customisation screen: the Tumbo's name (GetName) with a rename button
-- (EditName: the game opens the keyboard and sends each change back with
-- UpdateName) and a button that opens the inventory on the clothes. The
-- world keeps running behind it; the cross takes the screen down.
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

self.onEnterFrame = function()
  if not asked and self.codeobj.GetName then
    asked = true
    self.panel.name.text = code("GetName") or ""
    if _root.inventory and _root.inventory.OpenInventory then
      _root.inventory.OpenInventory()
    end
  end
end

self.panel.btn_edit.onRelease = function()
  if _root.audio and _root.audio.PlayEvent then
    _root.audio.PlayEvent("SCREENTAP")
  end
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
