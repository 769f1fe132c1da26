#!/usr/bin/env python3
"""Holds a key combination system-wide, as another program would.

usage: grab_key.py KEYSYM   (e.g. "p": Control+Alt+p is grabbed)

Grabs the key with Control+Alt on the root window through libX11 (no extra
packages), prints "grabbed" or "refused" (the X server answered BadAccess:
someone else holds it) and, when grabbed, keeps it until its standard input
closes.
"""
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                         ctypes.c_int, ctypes.c_int, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

CONTROL_MASK = 1 << 2
MOD1_MASK = 1 << 3  # Alt
GRAB_MODE_ASYNC = 1
BAD_ACCESS = 10

ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
errors = []


def on_error(_display, event):
    # XErrorEvent: type, display, resourceid, serial, error_code (unsigned char)
    code = ctypes.cast(event, ctypes.POINTER(ctypes.c_ubyte))[8 + 8 + 8 + 8]
    errors.append(code)
    return 0


handler = ERROR_HANDLER(on_error)
x11.XSetErrorHandler(handler)

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("grab_key.py: cannot open the display")
keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(sys.argv[1].encode()))
x11.XGrabKey(display, keycode, CONTROL_MASK | MOD1_MASK, x11.XDefaultRootWindow(display), 1,
             GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
x11.XSync(display, 0)
print("refused" if BAD_ACCESS in errors else "grabbed", flush=True)
if BAD_ACCESS not in errors:
    sys.stdin.read()
