-- First script of the game, run once the engine has started.
Log("Init: sample disc started")
