// The window of a game that runs in a process of its own: the host shell's window keeper
// (host/HostWindowKeeper.h) owns the window and starts the game as a child process over a socket, so that a
// restart of the game (a fresh process) happens in the same window.
//
// The socket carries, from the keeper to the game, the window's events as SDL_Event records (mouse, keys,
// the pointer leaving, closing: only what the remotes and the power button read) and, from the game to the
// keeper, each picture shown: a record of width and height (two 16-bit units) followed by its packed RGB8
// pixels.
#pragma once

#include <cstdint>

union SDL_Event;

// The environment variable through which the keeper hands the game its end of the socket (a descriptor
// number).
constexpr const char* HOSTWINDOWLINK_VARIABLE = "MOONVALE_WINDOW_LINK";

// The game's side. The descriptor the keeper handed over, or -1 when this process has no keeper.
int HostWindowLinkFromEnvironment();
// Joins the keeper's window over `link`: remote 1 connects and the game controllers open here (as a window's
// opening does), and a thread of its own hands the window's events to the remotes, closing it presses power,
// and so does losing the keeper. Picture size for the pointer: width x height.
void HostWindowLinkOpen(int link, int width, int height);
bool HostWindowLinkIsOpen();
// Sends a picture to the keeper's window (any thread).
void HostWindowLinkShow(const uint8_t* rgb, uint16_t width, uint16_t height);
void HostWindowLinkClose();

// The keeper's side. Whether the window thread's event goes to the game (the types above).
bool HostWindowLinkForwards(const SDL_Event& event);
// Sends one event to the game over `link`; false when the game is gone.
bool HostWindowLinkSendEvent(int link, const SDL_Event& event);
// Reads the game's pictures from `link` and shows each in the window until the game closes its end.
void HostWindowLinkShowPictures(int link);
