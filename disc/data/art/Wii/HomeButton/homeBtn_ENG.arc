Home menu layout (ENG)
