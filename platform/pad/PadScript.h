// The scripted input file: frame-stamped events that drive the remotes (and the console's reset and power
// buttons and its disc drive) in a run without a window. Read strictly: the first bad line stops the reading
// with its number.
//
// One event a line; blank lines and lines starting with '#' are skipped; words are separated by spaces or
// tabs. FRAME is the video retrace at which the event happens (the first retrace is 1; 0 means the first
// retrace too); frames never go down from one line to the next. REMOTE is 1 to 4.
//
//   FRAME REMOTE connect [none|nunchuk|classic]   the remote connects, with that extension (default none)
//   FRAME REMOTE disconnect
//   FRAME REMOTE extension none|nunchuk|classic   an extension is plugged in or out
//   FRAME REMOTE press BUTTON...                  buttons go down: A B 1 2 plus minus home up down left
//   FRAME REMOTE release BUTTON...                right Z C (Z and C on the Nunchuk), in any case
//   FRAME REMOTE pointer X Y                      it points at X, Y: 0 to 1 across the screen, -1 to 2 allowed
//   FRAME REMOTE pointer away                     it points away from the screen
//   FRAME REMOTE shake [FRAMES]                   a shake of FRAMES frames (1 to 600, default 6)
//   FRAME REMOTE stick X Y                        the extension's (left) stick, -1 to 1
//   FRAME REMOTE rstick X Y                       the classic controller's right stick, -1 to 1
//   FRAME REMOTE battery LEVEL                    the battery level the next info request reads, 0 to 4
//   FRAME reset                                   the console's reset button
//   FRAME power                                   the console's power button
//   FRAME disc FAULT                              the drive reports FAULT (cover-open, no-disc, wrong-disc,
//                                                 unreadable, retry, fatal) until a later "disc ok"
//   FRAME disc ok                                 the drive is in order again
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pad/PadHost.h"

enum PADSCRIPTKIND : uint8_t
{
    PADSCRIPT_CONNECT,
    PADSCRIPT_DISCONNECT,
    PADSCRIPT_EXTENSION,
    PADSCRIPT_PRESS,
    PADSCRIPT_RELEASE,
    PADSCRIPT_POINTER,
    PADSCRIPT_POINTER_AWAY,
    PADSCRIPT_SHAKE,
    PADSCRIPT_STICK,
    PADSCRIPT_RIGHT_STICK,
    PADSCRIPT_BATTERY,
    PADSCRIPT_RESET,
    PADSCRIPT_POWER,
    PADSCRIPT_DISC
};

struct PADSCRIPTEVENT
{
    uint32_t m_frame = 0;
    PADSCRIPTKIND m_kind = PADSCRIPT_RESET;
    int m_chan = -1; // 0 to 3; -1 for reset, power and the disc
    HOSTPADEXTENSION m_extension = HOSTPAD_EXT_NONE;
    uint32_t m_buttons = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    uint32_t m_count = 0; // shake frames, battery level
    int32_t m_driveStatus = 0; // the drive status of a disc event (0: in order)
};

// False on the first bad line, with "line N: what is wrong" in `error`; `events` then holds the lines before.
bool PadScriptParse(const char* text, size_t size, std::vector<PADSCRIPTEVENT>* events, std::string* error);
// Reads and parses the file and makes it the script of the run (replacing any earlier one); false with
// "PATH: line N: ..." or "PATH: cannot be read" in `error`, and no script.
bool HostPadLoadScript(const char* path, std::string* error);
// Makes the events the script of the run, from its next retrace on.
void HostPadUseScript(std::vector<PADSCRIPTEVENT> events);
