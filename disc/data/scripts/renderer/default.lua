-- The rendering set-up: the scene's pass "main" and the GUI's pass "gui", both into the back buffer.
-- "main" clears the picture with the disc's background colour; "gui" draws the GUI on top with the GUI
-- camera, clearing only the depth.
-- Passes into textures come first (they draw in the one frame buffer before "main" does): "monitor" draws
-- the scene into the render target "monitor", which the monitor in the scene shows; "blur", whose quads face
-- the camera of the pass before it, draws what moves fast (pass bit 2) into the blur target, whose quad adds
-- the fading trail to the picture. "main" draws pass bits 0 and 3 (the monitor only there); "gui" draws pass
-- bit 1 and bit 4, the bit of every layer of the game's GUI.
renderer.CreateRenderPass("monitor")
renderer.monitor.RenderFlag = 1
renderer.monitor.RenderToTextureName = "monitor"
renderer.monitor.ZsortMax = 100
renderer.monitor.UseAppBackgroundColor = false
renderer.monitor.BackgroundColor = CreateRgb(16, 24, 40)

renderer.BlurBlend = "weightedadd"
renderer.BlurIntensity = 0.8
-- The blur quad's texture rows run the other way up from the screen's: mirrored, the trail lies on what left it.
renderer.BlurScale = CreateV2(1, -1)
-- A target of half the screen's size: softer, and a quarter of the pixels to draw into.
renderer.BlurTextureSize = CreateV2(0.5, 0.5)
renderer.CreateRenderPass("blur")
renderer.blur.RenderFlag = 4
renderer.blur.RenderToTextureName = "blur/target"
renderer.blur.UseAppBackgroundColor = false
renderer.blur.BackgroundColor = CreateRgb(0, 0, 0)
renderer.blur.Callback = "blur"

renderer.CreateRenderPass("main")
renderer.main.RenderFlag = 9
renderer.main.UseAppBackgroundColor = false
renderer.main.BackgroundColor = CreateRgb(40, 72, 136)

renderer.CreateRenderPass("gui")
renderer.gui.RenderFlag = 18
renderer.gui.CameraName = "guicam"
renderer.gui.EraseOnStart = false
