-- First script of the game, run once the engine has started.
Log("Init: sample disc started")
-- The first screen: two pictures to point at and click, over the map.
gui.Screen = "Init"
LoadScene("disc")
renderer.main.CameraName = "disccam"
renderer.blur.CameraName = "disccam"
renderer.monitor.CameraName = "disccam"
-- The film clip with its sound on the screen right of the monitor; its ending script plays the bars below.
videoplayer.discclip.Play()
scene.crate.QueueBh2("B2Rotate3", "(0,0,0),(30,60,0),6")
scene.litcrate.QueueBh2("B2Rotate3", "(30,0,0),(30,180,0),8")
scene.checker.QueueBh2("B2Goto3", "(2.2,1.8,0),6")
scene.spinner.QueueBh2("B2Rotate3", "(0,0,0),(360,720,0),8")
scene.spinner.QueueBh2("B2Goto3", "(-3.5,-1.8,0),7")
-- Collisions: the pointer trigger follows the cursor (scripts/collide/pointer.lua).
scene.pointer.RunScript("collide/pointer")
-- The cameras: the main one dollies in and shakes once; the orthogonal side view takes over for a while.
scene.disccam.QueueBh2("B2Goto3", "(0.4,1.8,-9),5")
scene.disccam.Jitter(0.12, 0.2, 0.6, 0.8)
-- Sound, once the map's actors play theirs: the music loop on the music group; the hum on the actor that
-- passes the camera, through an echo; the menu click 2.9 s (174 frames) after the music.
Wait(0.1)
PlaySound("music")
scene.hummer.AddSoundFx("hum_echo")
scene.hummer.QueueBh2("B2Goto3", "(-9,1.5,-9.5),10")
Wait(2.9)
PlaySound("menu_click")
renderer.main.CameraName = "sidecam"
scene.sidecam.QueueBh2("B2Goto3", "(1,4,-10),2")
Wait(2)
renderer.main.CameraName = "disccam"
-- The bars clip, started by the film's ending script: on to its frame 5, then stopped on it.
videoplayer.bars.GoToFrame(5)
Wait(0.2)
videoplayer.bars.Stop()
