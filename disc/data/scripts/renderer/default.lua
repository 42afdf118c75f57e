-- The rendering set-up: the scene's pass "main" and the GUI's pass "gui", both into the back buffer.
-- "main" clears the picture with the disc's background colour; "gui" draws the GUI on top with the GUI
-- camera, clearing only the depth.
renderer.CreateRenderPass("main")
renderer.main.RenderFlag = 1
renderer.main.UseAppBackgroundColor = false
renderer.main.BackgroundColor = CreateRgb(40, 72, 136)

renderer.CreateRenderPass("gui")
renderer.gui.RenderFlag = 2
renderer.gui.CameraName = "guicam"
renderer.gui.EraseOnStart = false
