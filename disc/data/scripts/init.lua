-- First script of the game, run once the engine has started.
Log("Init: sample disc started")
LoadScene("disc")
renderer.main.CameraName = "disccam"
renderer.blur.CameraName = "disccam"
renderer.monitor.CameraName = "disccam"
scene.crate.QueueBh2("B2Rotate3", "(0,0,0),(30,60,0),6")
scene.checker.QueueBh2("B2Goto3", "(2.2,1.8,0),6")
scene.spinner.QueueBh2("B2Rotate3", "(0,0,0),(360,720,0),8")
scene.spinner.QueueBh2("B2Goto3", "(-3.5,-1.8,0),7")
