Home menu speaker sounds
