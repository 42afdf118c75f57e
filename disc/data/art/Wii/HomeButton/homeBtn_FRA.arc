Home menu layout (FRA)
