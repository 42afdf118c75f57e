Home menu sounds
