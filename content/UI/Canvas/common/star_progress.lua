-- A training item's star progress: CreateStar shows the panel, reads the
-- progress before and after the session (GetData, percent) and fills the bar
-- from one to the other; the panel goes after a few seconds or on its button.
local from, to, frame, life = 0, 0, 0, 0
local steps = 30

local function clamp(v)
  if v < 0 then return 0 end
  if v > 100 then return 100 end
  return v
end

self.CreateStar = function()
  local data = self.codeobj.GetData and self.codeobj.GetData()
  if not data then
    return
  end
  from = clamp(data.previousProgress or 0)
  to = clamp(data.currentProgress or 0)
  frame = 0
  life = 120
  self.panel.label.text = tostring(math.floor(to)) .. "%"
  self.panel.fill._xscale = from
  self.panel._visible = true
end
self.codeobj.CreateStar = self.CreateStar

self.panel.btn_close.onRelease = function()
  life = 0
  self.panel._visible = false
end

self.onEnterFrame = function()
  if life <= 0 then
    return
  end
  life = life - 1
  if frame < steps then
    frame = frame + 1
    self.panel.fill._xscale = from + (to - from) * frame / steps
  end
  if life == 0 then
    self.panel._visible = false
  end
end
