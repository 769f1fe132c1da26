#!/usr/bin/env python3
"""Prints how many rectangles make up a window's input shape.

usage: input_shape.py WINDOW_ID   (the id xwininfo prints, e.g. 0x1e0000e)

The X server gives pointer events to a window only inside its input shape:
0 rectangles means every click passes through it to whatever is beneath.
Reads it through libXext's SHAPE extension (no extra packages).
"""
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xext = ctypes.cdll.LoadLibrary("libXext.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFree.argtypes = [ctypes.c_void_p]
xext.XShapeGetRectangles.restype = ctypes.c_void_p
xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]

SHAPE_INPUT = 2

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("input_shape.py: cannot open the display")
count = ctypes.c_int(0)
ordering = ctypes.c_int(0)
rectangles = xext.XShapeGetRectangles(display, int(sys.argv[1], 16), SHAPE_INPUT,
                                      ctypes.byref(count), ctypes.byref(ordering))
if rectangles:
    x11.XFree(rectangles)
print(count.value)
