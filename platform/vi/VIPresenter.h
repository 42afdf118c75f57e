// The presenter: what each retrace shows goes, converted from the external frame buffer's YUYV to RGB, to the
// capture folder as PNG files and to the window, both at the retrace (the window presents it at once on its
// own thread, vi/VIWindow.cpp). Host controls, set by the host shell's options.
#pragma once

#include <cstdint>
#include <string>

// Writes every `every`-th frame shown (retrace n, n a multiple of `every`) as "frame_NNNNNN.png" (NNNNNN =
// n) into the folder; an empty folder stops the capture. The folder must exist.
void HostSetCapture(const char* folder, uint32_t every);
// Opens the game's window (SDL2): the picture scaled to the window with its aspect kept (16:9 when
// `widescreen`), closing it presses the power button. False, with the reason in `why`, when no display can
// be opened.
// In a game started by the window keeper (vi/VIWindowLink.h) it joins the keeper's window instead.
bool HostOpenWindow(bool widescreen, std::string* why);
// The window keeper's window (host/HostWindowKeeper.h): as HostOpenWindow, but the remotes' events go to the
// game's socket set by HostKeptWindowForwardTo (-1: dropped), and closing it presses no button here: it is
// sent to the game, and HostKeptWindowClosedByUser tells it from then on.
bool HostOpenKeptWindow(bool widescreen, std::string* why);
void HostKeptWindowForwardTo(int link);
bool HostKeptWindowClosedByUser();
bool HostWindowIsOpen();
void HostCloseWindow();
// Hands a packed RGB8 picture to the open window, which presents it at once on its thread (any thread).
void HostShowInWindow(const uint8_t* rgb, uint16_t width, uint16_t height);
// A retrace's frame goes on show: `xfb` is the buffer shown (null: black), `width` x `height` pixels. Its
// picture is converted once, handed to the open window (which presents it at once on its thread) and kept for
// the capture when `captured` and retrace `retrace` is one the capture takes.
void HostShowFrame(uint32_t retrace, bool captured, const uint16_t* xfb, uint16_t width, uint16_t height);
// Writes the picture the last HostShowFrame on this thread kept for the capture (a PNG takes milliseconds:
// the retrace calls it after the frame's moment of show); in real time the file is made here and the picture
// handed to the capture's own thread, which writes the pictures in order.
void HostCaptureShownFrame();
// Returns once every picture handed to the capture's thread is written (before the process leaves).
void HostCaptureFinish();
// The RGB8 picture of a frame (black for a null buffer), as the presenter shows it; read holding the
// interrupt lock.
void HostFrameToRgb(const uint16_t* xfb, uint16_t width, uint16_t height, uint8_t* rgb);
// Writes packed RGB8 as a PNG file; false when the file cannot be written.
bool HostWritePng(const char* path, const uint8_t* rgb, int width, int height);
