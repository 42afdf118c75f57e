-- The match's test disc: every call the match makes on its screens is recorded as a line "screen: CALL", and
-- the screens answer as the game's screens do (the screens' own commands are in data/templates/guigroup.kxr).
Log("Init: match disc started")

function Record(call)
    Log("screen: " .. call)
end

-- A screen function that only records its call with its arguments.
local function Recorder(name)
    return function(...)
        local parts = {}
        for i, value in ipairs({...}) do
            parts[i] = tostring(value)
        end
        Record(name .. "(" .. table.concat(parts, ", ") .. ")")
    end
end

for _, name in ipairs({"ShowPause", "ShowRightAnswer", "ShowTicket", "ShowCross", "SetScoreZero", "RightAnim",
                       "AddPointsSound", "RemovePointsSound", "WrongAnimMoonvalening", "WrongAnim",
                       "OnStartVideo", "OnEndVideo", "OnPlayerResponse", "OnEndQuestion", "EndBuzzin",
                       "BuzzinMove", "OnBuzzin", "OnRightAnswerBuzzin", "OnEndQuestionBuzzin",
                       "OnWrongAnswerBuzzin", "OnEndTimeBuzzin", "ShowPlayerAnswer", "OnResetAswer",
                       "OnPlayerAswer", "OnStartVideoAnswer", "OnEndVideoAnswer", "ShowSequentialAnswer"}) do
    _G[name] = Recorder(name)
end

-- The buzz-in question's panel leaves: every second time the screen answers within the call that its
-- animation is over; the other times its clip ends half a second later.
local recordEndFrameAnimation = Recorder("EndFrameAnimation")
local panelsLeft = 0
function EndFrameAnimation()
    recordEndFrameAnimation()
    panelsLeft = panelsLeft + 1
    if panelsLeft % 2 == 0 then
        game.BuzzInVideoEnded()
    else
        Delay(0.5, "game.BuzzInVideoEnded()")
    end
end

-- The lobby: each A press joins the next player; with two, the match starts.
joined = 0
function JoinNext()
    if joined >= 2 then
        return
    end
    gui.Join(joined)
    gui.Ready(joined, true)
    Record("joined " .. joined)
    joined = joined + 1
    if joined == 2 then
        StartGame()
    end
end

gui.Screen = "lobby"
