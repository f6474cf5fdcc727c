-- The map: the three places the game lists (GetData), the current one
-- marked, a locked one dimmed with the level it opens at. A tap on an open
-- place reports it (LocationSelected) and the game asks for confirmation;
-- a locked one is not offered, since the game would not go there. The close
-- button takes the map down.
local asked = false

local function build(places)
  for i = 0, #places - 1 do
    local place = places[i]
    local b = self.places.attach("place", "p" .. i)
    b._x = i * 310
    b.name.text = place.locationName ~= "" and place.locationName or place.locationID
    b.selected._visible = place.locationSelected and true or false
    local locked = place.locationLockedLevel ~= nil
    if locked then
      local level = math.floor(place.locationLockedLevel)
      -- A composed text is not a key: "Opens at level" above, the level
      -- alone under it.
      b.lockLabel._visible = true
      b.locked.text = level >= 0 and tostring(level) or "-"
      b.face._alpha = 50
    end
    local id = place.locationID
    b.onRelease = function()
      if _root.audio and _root.audio.PlayEvent then
        _root.audio.PlayEvent("SCREENTAP")
      end
      if not locked and self.codeobj.LocationSelected then
        self.codeobj.LocationSelected(id)
      end
    end
  end
end

self.onEnterFrame = function()
  if asked or not self.codeobj.GetData then
    return
  end
  asked = true
  local places = self.codeobj.GetData()
  if places then
    build(places)
  end
end

self.btn_close.onRelease = function()
  if _root.UnloadScreen then
    _root.UnloadScreen(self._name)
  end
end
