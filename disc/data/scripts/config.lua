-- Start-up configuration, run before "Init".
Log("Config: sample disc configured")
