-- First script of the game, run once the engine has started.
Log("Init: sample disc started")
LoadScene("disc")
renderer.main.CameraName = "disccam"
renderer.blur.CameraName = "disccam"
renderer.monitor.CameraName = "disccam"
scene.crate.QueueBh2("B2Rotate3", "(0,0,0),(30,60,0),6")
scene.litcrate.QueueBh2("B2Rotate3", "(30,0,0),(30,180,0),8")
scene.checker.QueueBh2("B2Goto3", "(2.2,1.8,0),6")
scene.spinner.QueueBh2("B2Rotate3", "(0,0,0),(360,720,0),8")
scene.spinner.QueueBh2("B2Goto3", "(-3.5,-1.8,0),7")
-- The cameras: the main one dollies in and shakes once; the orthogonal side view takes over for a while.
scene.disccam.QueueBh2("B2Goto3", "(0.4,1.8,-9),5")
scene.disccam.Jitter(0.12, 0.2, 0.6, 0.8)
Wait(3)
renderer.main.CameraName = "sidecam"
scene.sidecam.QueueBh2("B2Goto3", "(1,4,-10),2")
Wait(2)
renderer.main.CameraName = "disccam"
