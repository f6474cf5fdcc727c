-- The sonar: CreateSonar(x, y, kind) starts a ripple at the tapped point (the
-- view's pixels): a ring of twelve short sides that widens from 8 to 80
-- pixels across and fades out over 0.8 s, then removes itself. Any number of
-- ripples may run at once. The movie takes no input; the taps reach the game.
local kSides = 12
local kFrames = 24
local kStartRadius = 4
local kEndRadius = 40
local kWire = 3
local count = 0

_root.flashManager = Object()
_root.flashManager.Deinitialise = function() end

-- The ring's sides around the ripple's centre, for a radius of one unit of
-- the ripple's scale: each side is a 1 x 1 wire square stretched along the
-- ring's tangent and turned to face the centre.
local function BuildRing(ripple)
  local step = 2 * math.pi / kSides
  local side = 2 * kEndRadius * math.tan(step / 2)
  for k = 0, kSides - 1 do
    local angle = k * step
    local s = ripple.attach("sonar_side", "side" .. k)
    s._x = kEndRadius * math.cos(angle)
    s._y = kEndRadius * math.sin(angle)
    s._rotation = angle * 180 / math.pi + 90
    s._xscale = (side + kWire) * 100
    s._yscale = kWire * 100
  end
end

local function Grow(ripple, frame)
  local t = frame / kFrames
  local radius = kStartRadius + (kEndRadius - kStartRadius) * t
  ripple._xscale = 100 * radius / kEndRadius
  ripple._yscale = ripple._xscale
  ripple._alpha = 100 * (1 - t)
end

ui.invokable(_root, "CreateSonar", function(x, y, kind)
  count = count + 1
  local ripple = _root.attach("sonar_ripple", "ripple" .. count)
  ripple._x = x
  ripple._y = y
  ripple.kind = kind
  BuildRing(ripple)
  local frame = 0
  Grow(ripple, frame)
  ripple.onEnterFrame = function()
    frame = frame + 1
    if frame >= kFrames then
      ripple.onEnterFrame = nil
      ripple.remove()
      return
    end
    Grow(ripple, frame)
  end
end)
