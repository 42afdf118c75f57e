Home menu layout (SPA)
