"""The program's window on an X display and the pictures drawn into it, for
the scripts that watch the program in a window (window_first_run.sh,
window_rate.sh): the window found by its title, and the X server's damage
reports on it, each stamped by the server's clock (milliseconds, wrapping at
32 bits), one report a drawing."""

import ctypes
import os
import subprocess
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
_xdamage = ctypes.CDLL("libXdamage.so.1")
_xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
_xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_xdamage.XDamageCreate.restype = ctypes.c_ulong


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", ctypes.c_short * 4), ("geometry", ctypes.c_short * 4)]


class _XEvent(ctypes.Union):
    _fields_ = [("damage", _DamageNotify), ("pad", ctypes.c_long * 24)]


def alive(pid):
    """Whether the program's process is still running."""
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def find_window(who):
    """The program's window (title "Tumbo"), waiting up to two minutes for it
    to show; exits with `who`'s message when it never does."""
    found = subprocess.run(["timeout", "120", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tumbo$"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        sys.exit("%s: the program's window did not show" % who)
    return int(found[-1])


class DamageWatch:
    """The damage reports on a window, read on a connection of its own (so
    that reading them never waits on another connection's requests)."""

    def __init__(self, window, who):
        self.display = x11.XOpenDisplay(None)
        self._base, error = ctypes.c_int(), ctypes.c_int()
        if not self.display or not _xdamage.XDamageQueryExtension(self.display, ctypes.byref(self._base),
                                                                  ctypes.byref(error)):
            sys.exit("%s: the X server cannot tell when the window changes (DAMAGE)" % who)
        # Each drawing reported as it happens (raw rectangles), so none is
        # merged with the next.
        _xdamage.XDamageCreate(self.display, window, 0)
        x11.XFlush(self.display)
        self._event = _XEvent()

    def stamps(self):
        """The server's stamps of the reports that have come since the last
        call, oldest first (the reports of one drawing share theirs)."""
        out = []
        while x11.XPending(self.display):
            x11.XNextEvent(self.display, ctypes.byref(self._event))
            if self._event.damage.type == self._base.value:
                out.append(self._event.damage.timestamp)
        return out
