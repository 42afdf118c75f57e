-- The game screens' effects, run by "Config" after the screens' functions (data/scripts/config.lua): it wraps
-- the two the game calls when an answer is judged right ("RightAnim") and when the final score shows
-- ("RecapShown"). Every effect is a resource view (data/templates/guiresource.kxr) added to the screen shown,
-- which goes with the screen; all of them run on the match's game time, so the + pause holds them.
--   A right answer: a burst of sparks over the player's panel (particle system "fx/sparks") and the points
--   won counted up above it, thousands grouped, then rising and fading (scripted effect "fx/count<slot>").
--   The final score: the winner's composition "fx/winner" on the winner's row (a comet with its ribbon trail
--   going round the row, confetti and sparks).

effects = {}

-- The panels' places on the question screen (data/templates/guigroup.kxr, "hud/question": "player0" to
-- "player3"), and the recap rows' (hud/score/recap: "row0" to "row3").
local PANEL_X = {-0.36, -0.12, 0.12, 0.36}
local PANEL_Y = 0.44
local ROW_Y = {-0.14, -0.03, 0.08, 0.19}
-- Above the panels and the screens' texts.
local EFFECT_ZSORT = 20

-- The count: 15 numbers, one every 2 frames (a second), then the last one grows a little, rises and fades.
local COUNT_STEPS = 15

-- The view `name` of the template `view` on the screen shown, in place of one of that name left there.
local function ShowView(name, view, x, y)
    local screen = guiscreen
    if screen == nil then
        return
    end
    screen.CloseControl(name)
    screen.AddControl(name, "GRES:" .. view, CreateV2(x, y), EFFECT_ZSORT)
end

-- The timeline that counts from 0 up to `points`, in the scripted effects' language.
function effects.CountScript(points)
    local entries = {}
    for step = 0, COUNT_STEPS do
        local shown = math.floor(points * step / COUNT_STEPS)
        entries[#entries + 1] = string.format('%d add master SCFX:fx/number specific %d pos "-0.1 0 0" scale "0.1 0.1 0.1" track 0',
                                              2 * step, shown)
    end
    local last = 2 * COUNT_STEPS
    entries[#entries + 1] = string.format('%d scale target "0.125 0.125 0.125" time 6 track 0', last)
    entries[#entries + 1] = string.format('%d moveTo target "-0.1 0.3 0" relative 1 time 30 track 0', last + 12)
    entries[#entries + 1] = string.format('%d fade target 0 time 18 track 0', last + 24)
    entries[#entries + 1] = string.format('%d quit', last + 44)
    return table.concat(entries, ";")
end

-- The points a player won, counted over the panel: the round score the game has stored since "RightAnim"
-- less the one before.
function effects.CountPoints(slot, before)
    local points = gui.GetPlayerScore(slot) - before
    -- Nothing when the screen of the sparks has gone in the meantime.
    if points <= 0 or guiscreen == nil or guiscreen["fxsparks" .. slot] == nil then
        return
    end
    resources["SCFX:fx/count" .. slot].Script = effects.CountScript(points)
    ShowView("fxcount" .. slot, "fx/count" .. slot, PANEL_X[slot + 1], PANEL_Y - 0.12)
    Log("Effects: player " .. (slot + 1) .. " counts " .. points .. " points at " ..
        string.format("%.2f", GetGameTotalTime()) .. " s")
end

local rightAnim = RightAnim
function RightAnim(slot)
    rightAnim(slot)
    ShowView("fxsparks" .. slot, "fx/sparks", PANEL_X[slot + 1], PANEL_Y - 0.09)
    Log("Effects: sparks over player " .. (slot + 1) .. " at " .. string.format("%.2f", GetGameTotalTime()) .. " s")
    -- The game stores the new score once its scores are worked out, after this call.
    DelayFrames(1, "effects.CountPoints(" .. slot .. ", " .. gui.GetPlayerScore(slot) .. ")")
end

local recapShown = RecapShown
function RecapShown()
    recapShown()
    if not recap.final then
        return
    end
    local winner = gui.WinnerPlayer - 1
    local row = 0
    for slot = 0, winner - 1 do
        if gui.IsReady(slot) then
            row = row + 1
        end
    end
    ShowView("fxwinner", "fx/winner", 0, ROW_Y[row + 1])
    Log("Effects: the winner's composition on row " .. (row + 1) .. " at " ..
        string.format("%.2f", GetGameTotalTime()) .. " s")
end
