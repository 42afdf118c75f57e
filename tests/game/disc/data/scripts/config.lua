-- Start-up configuration of the match's test disc, run before "Init".
Log("Config: match disc configured")
g_idleSpeed = 0.5
-- The match's game time runs twice as fast as the frames, so that a whole match takes fewer of them.
SetSceneTimeFactor(2)
