// The remotes in a window: SDL2 events from the window's event pump drive them.
//
// Remote 1 connects when the window attaches; the mouse is its pointer (leaving the window points away) and a
// quick shake of the mouse (three turns within 250 ms over at least one and a half picture widths) shakes
// it. Remotes 2 to 4 connect at their first key. Keys (a held key holds the button):
//
//   remote   up  down  left  right   A       B          1     2      plus  minus  Home   shake
//   1        arrow keys              Return  Backspace  1     2      =     -      Home   Space
//   2        W   S     A     D       Q       E          Z     X      -     -      3      C
//   3        I   K     J     L       U       O          M     ,      -     -      8      N
//   4        keypad 8, 2, 4, 6       kp 7    kp 9       kp 1  kp 3   -     -      kp 5   kp 0
#pragma once

#include <cstdint>

union SDL_Event;

// Connects remote 1; mouse positions are in a picture of width x height (the window's logical size).
void HostPadSdlAttach(int width, int height);
// One window event; the window's event pump calls it for every event.
void HostPadHandleSdlEvent(const SDL_Event& event);
