// The remotes in a window: SDL2 events from the window's event pump drive them.
//
// Remote 1 connects when the window attaches; the mouse is its pointer (leaving the window points away) and a
// quick shake of the mouse (three turns within 250 ms over at least one and a half picture widths) shakes
// it. The left mouse button is its A and the right one its B (a click points where it is, so a click on a
// Home menu choice chooses it). Remotes 2 to 4 connect at their first key. Keys (a held key holds the
// button):
//
//   remote   up  down  left  right   A       B          1     2      plus  minus  Home   shake
//   1        arrow keys              Return  Backspace  1     2      =     -      Home   Space
//   2        W   S     A     D       Q       E          Z     X      -     -      3      C
//   3        I   K     J     L       U       O          M     ,      -     -      8      N
//   4        keypad 8, 2, 4, 6       kp 7    kp 9       kp 1  kp 3   -     -      kp 5   kp 0
//
// Game controllers drive remotes 2 to 4: each controller plugged in (or there when the window opens) takes
// the first of them no other controller holds and connects it; unplugging it disconnects that remote; a
// fourth controller drives none. Its buttons (a held button holds the remote's):
//
//   controller   A  B  X  Y  D-pad  Start  Back   Guide  left stick  right stick click  left stick click
//   remote       A  B  1  2  pad    plus   minus  Home   pad (*)     shake              Nunchuk in / out
//
// (*) A controller's remote connects without an extension, and the left stick past half-way holds the pad's
// direction. A click of the left stick plugs the Nunchuk in (and the next one out again): then the left stick
// is the Nunchuk's stick and the left and right shoulder buttons are its Z and C.
#pragma once

#include <cstdint>

union SDL_Event;

// A game controller as its remote sees it: the buttons held, one bit per SDL_GameControllerButton
// (1 << button), and the left stick as SDL gives it (-32768 to 32767, y down).
struct HOSTPADCONTROLLER
{
    uint32_t m_buttons = 0;
    int16_t m_leftX = 0;
    int16_t m_leftY = 0;
};

// What a controller holds on its remote: WPAD_BUTTON_ bits, and the Nunchuk's stick (-1 to 1, y up; 0 without
// a Nunchuk).
struct HOSTPADFROMCONTROLLER
{
    uint32_t m_buttons = 0;
    float m_stickX = 0.0f;
    float m_stickY = 0.0f;
};

// The mapping of the table above for a remote with or without the Nunchuk (the two stick clicks are not
// buttons of the remote: the event handler acts on them).
HOSTPADFROMCONTROLLER HostPadMapController(const HOSTPADCONTROLLER& controller, bool nunchuk);

// Connects remote 1 and opens the game controllers; mouse positions are in a picture of width x height (the
// window's logical size).
void HostPadSdlAttach(int width, int height);
// Closes the game controllers (their remotes stay as they are); the window calls it as it closes.
void HostPadSdlDetach();
// One window event; the window's event pump calls it for every event.
void HostPadHandleSdlEvent(const SDL_Event& event);
