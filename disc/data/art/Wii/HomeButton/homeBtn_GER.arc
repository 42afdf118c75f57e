Home menu layout (GER)
