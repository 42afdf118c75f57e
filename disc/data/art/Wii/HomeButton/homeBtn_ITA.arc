Home menu layout (ITA)
