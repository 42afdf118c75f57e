// The window keeper: a run in a window keeps the window in the process the user started and plays the game in
// a child process of the same program with the same options, joined to the window over a socket
// (vi/VIWindowLink.h). When the game restarts (OSRestart, exit code 71) the keeper starts it again in the same
// window, a fresh process with nothing left of the last one; any other end of the game ends the keeper with
// the game's exit code (128 + the signal for a game killed by one). SIGINT and SIGTERM go on to the game,
// closing the window is sent to it as well, and neither lets a restart follow.
#pragma once

// Runs the game in the open kept window (HostOpenKeptWindow) until it ends for good; closes the window and
// returns the exit code. `argv` is the program's own command line, given to each start of the game.
int HostKeepWindow(char** argv);
