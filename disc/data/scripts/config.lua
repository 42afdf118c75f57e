-- Start-up configuration, run before "Init".
Log("Config: sample disc configured")

-- The pause screen the game's GUI asks for while the Home menu shows or a player's remote is away; the
-- sample disc has no pause screen of its own, so it only says so.
function ShowPauseHome()
    Log("Pause screen shown")
end

function HidePauseHome()
    Log("Pause screen hidden")
end
