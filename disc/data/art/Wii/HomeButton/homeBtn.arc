Home menu layout (default)
