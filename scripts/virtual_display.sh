# Sourced by the scripts that watch the program in a window
# (window_first_run.sh, window_rate.sh): an X server of their own (Xvfb) and
# the tidying up when the script ends, however it ends.
#   work=$(mktemp -d); program=; trap window_run_cleanup EXIT
#   start_virtual_display DISPLAY GEOMETRY [CPU]   (DISPLAY "" picks a free one)
# sets `display` (":N") and `xvfb` (the server's process), and waits until
# the server takes connections. `program`, when set, is the program's process.

window_run_cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

start_virtual_display() {
  local wanted=$1 geometry=$2 cpu=${3:-}
  display=$wanted
  if [ -z "$display" ]; then
    for n in $(seq 70 99); do
      if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
    done
    [ -n "$display" ] || { echo "$(basename "$0"): no free display number" >&2; exit 2; }
  fi
  if [ -n "$cpu" ]; then
    taskset -c "$cpu" Xvfb "$display" -screen 0 "$geometry" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  else
    Xvfb "$display" -screen 0 "$geometry" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  fi
  xvfb=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && return 0
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  echo "$(basename "$0"): the X server on $display did not start ($work/xvfb.log)" >&2
  exit 2
}
