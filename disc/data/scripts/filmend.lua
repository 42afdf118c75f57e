-- Ending script of the film clip "discclip": the second clip starts on the screen below it.
Log("Film: the disc clip ended")
videoplayer.bars.Play()
