-- The credits: the game gives the lines (GetData: one object per line, a
-- title, a subtitle or a name); they roll up the screen, and the close
-- button ends the screen.
local rows = {}
local asked = false
local visible = 18

local kinds = {"cr_title", "cr_subtitle", "cr_name"}

-- Each line in its kind's own style: the title large and gold, a heading
-- small and blue, a name in white, so that a heading never reads as a name.
local function build(lines)
  for i = 0, #lines - 1 do
    local entry = lines[i]
    local kind = "cr_name"
    for _, k in ipairs(kinds) do
      if entry[k] then
        kind = k
      end
    end
    local row = self.roll.attach(kind, "l" .. i)
    row.t.text = entry[kind] or ""
    rows[#rows + 1] = row
  end
end

local first = 0
local ticks = 0

self.onEnterFrame = function()
  if not asked and self.codeobj.GetData then
    asked = true
    local lines = self.codeobj.GetData()
    if lines then
      build(lines)
    end
  end
  ticks = ticks + 1
  if #rows > visible and ticks % 45 == 0 then
    first = first + 1
    if first > #rows - visible then
      first = 0
    end
  end
  ui.list(rows, first, visible, 0, 32)
end

self.btn_close.onRelease = function()
  _root.UnloadScreen(self._name)
end
