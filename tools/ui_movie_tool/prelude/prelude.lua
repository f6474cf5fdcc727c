-- The prelude every built movie's script starts with: small helpers for the
-- screens' scripts. The tool adds the templates they attach ("ui_panel",
-- "ui_label", "ui_button") to each movie's library unless the movie has its own.
ui = {}

-- A panel (the template is 100 x 100) of w x h at (x, y) in parent.
function ui.panel(parent, name, x, y, w, h)
  local p = parent.attach("ui_panel", name)
  p._x = x
  p._y = y
  p._xscale = w
  p._yscale = h
  return p
end

-- A one-line label at (x, y) in parent.
function ui.label(parent, name, x, y, text)
  local l = parent.attach("ui_label", name)
  l._x = x
  l._y = y
  l.t.text = text or ""
  return l
end

-- A button at (x, y) with a label; onRelease runs when it is released over.
function ui.button(parent, name, x, y, text, onRelease)
  local b = parent.attach("ui_button", name)
  b._x = x
  b._y = y
  b.label.text = text or ""
  b.onRelease = onRelease
  return b
end

-- Shows `visible` of the row clips from row `first` (0-based) on, stacked
-- from `top` every `rowHeight`; the other rows are hidden (the kit has no
-- masks, so a list scrolls by whole rows). Answers the first row shown.
function ui.list(rows, first, visible, top, rowHeight)
  local count = #rows
  local last = math.max(0, count - visible)
  if first > last then first = last end
  if first < 0 then first = 0 end
  for i = 1, count do
    local k = i - 1 - first
    local row = rows[i]
    row._visible = k >= 0 and k < visible
    if row._visible then
      row._y = top + k * rowHeight
    end
  end
  return first
end

-- Loads an image into target. The path is relative to the canvas folder, as
-- the icon map gives it, from whichever movie asks: loaded clips run inside
-- the canvas, whose loader resolves names against its own folder.
function ui.image(target, path)
  if not path or path == "" then
    return false
  end
  MovieClipLoader().loadClip(path, target)
  return true
end

-- A function the game invokes: on the clip and on its codeobj, since the
-- game may hold either.
function ui.invokable(clip, name, fn)
  clip[name] = fn
  if clip.codeobj then
    clip.codeobj[name] = fn
  end
end

-- The first-run tutorial may keep a HUD movie hidden from the start: the
-- clip hides when the game's GetTutorialData answers neverShow. True once
-- the game could be asked (a movie asks once).
function ui.askTutorial(clip)
  local code = clip.codeobj
  if not code or not code.GetTutorialData then
    return false
  end
  local tutorial = code.GetTutorialData()
  if tutorial and tutorial.neverShow then
    clip._visible = false
  end
  return true
end
