-- Start-up configuration, run before "Init": the game screens' script functions. The game calls the ones
-- named like "RightAnim" on the screen it shows (data/templates/guigroup.kxr); the screens answer through
-- the commands of "game" and "gui".
Log("Config: sample disc configured")
-- The speed of the films that the players speed up by shaking, when nobody shakes. The question clips carry
-- sound, and the film player changes the speed only of clips without sound: they play at full speed.
g_idleSpeed = 1.0

-- ---------------------------------------------------------------------------------------------------------
-- Helpers

local PLAYERS = 4

-- A named string of the language banks as wide text.
local function Text(name)
    return GetUnistring(name)
end

-- Wide text from a plain value (numbers as whole numbers).
local function Wide(value)
    if type(value) == "number" then
        value = string.format("%d", value)
    end
    return ToUniString(value)
end

-- Wide texts joined with the separator between them.
local function JoinWith(separator, ...)
    local result = Wide("")
    for i, part in ipairs({...}) do
        if i > 1 then
            result = UniStringCat(result, Wide(separator))
        end
        result = UniStringCat(result, part)
    end
    return result
end

-- Wide texts joined with a blank between them.
local function Join(...)
    return JoinWith(" ", ...)
end

local function Colour(name)
    return CreateTextureDesc("hud/c_" .. name, 0)
end

local function PlayerColour(slot)
    return Colour("p" .. (slot + 1))
end

local function Plays(slot)
    return gui.IsReady(slot)
end

local function Screen()
    return guiscreen
end

-- The puzzle type's word ("Text", "Sequentials", ...) of the current puzzle, or "".
local function PuzzleWord()
    local word = game.puzzletype.PuzzleType
    return word or ""
end

-- ---------------------------------------------------------------------------------------------------------
-- The player panels at the bottom of the game screens ("player0" to "player3").

local shownScores = {}

local function PanelOf(slot)
    return Screen()["player" .. slot]
end

local function ShowPanels()
    for slot = 0, PLAYERS - 1 do
        local panel = PanelOf(slot)
        if Plays(slot) then
            panel.Visible = true
            panel.stripe.Background = PlayerColour(slot)
            panel.name.Text = gui.GetPlayerName(slot)
            panel.mark.Text = Wide("")
            panel.back.Background = Colour("panel")
            shownScores[slot] = nil
        else
            panel.Visible = false
        end
    end
end

-- The round scores: each panel runs to a new score over about two seconds.
local function UpdatePanelScores()
    for slot = 0, PLAYERS - 1 do
        if Plays(slot) then
            local score = gui.GetPlayerScore(slot)
            local shown = shownScores[slot]
            if shown == nil then
                shown = score
            elseif shown ~= score then
                local step = math.max(10, math.ceil(math.abs(score - shown) / 30))
                if math.abs(score - shown) <= step then
                    shown = score
                elseif score > shown then
                    shown = shown + step
                else
                    shown = shown - step
                end
            else
                shown = nil
            end
            if shown ~= nil then
                shownScores[slot] = shown
                PanelOf(slot).score.Text = Wide(shown)
            end
        end
    end
end

-- The line under a player's name (a verdict, the answer chosen, a sequence's progress); the log says what it
-- shows.
local function SetMark(slot, text)
    PanelOf(slot).mark.Text = text
    Log("Panel: player " .. (slot + 1) .. ": " .. ToString(text))
end

local function Mark(slot, name, colour)
    SetMark(slot, name and Text(name) or Wide(""))
    PanelOf(slot).back.Background = Colour(colour or "panel")
end

-- ---------------------------------------------------------------------------------------------------------
-- The scene behind the first screen is left once the game's menus begin: the map's actors are removed, its
-- films stop, and the passes are set up again with a main pass that only clears the picture (with the
-- screens' background colour) and the GUI pass, so the game screens draw nothing but the GUI.

local MAP_ACTORS = {"moon", "checker", "ripple", "crate", "sun", "litcrate", "floor", "lamp", "spot", "stripes",
                    "monitor", "film_discclip", "film_bars", "spinner", "hummer",
                    "crate_contact", "pointer", "pathrunner", "bead", "beadring", "beadgate", "arcpost_a", "arcpost_b",
                    "windstream", "windfield"}

local sceneOff = false
local function LeaveScene()
    if sceneOff then
        return
    end
    sceneOff = true
    videoplayer.discclip.Stop()
    videoplayer.bars.Stop()
    -- The beads the first screen's spawner made.
    MsgSpawned("beadring", "me.Remove()")
    for _, name in ipairs(MAP_ACTORS) do
        local actor = scene[name]
        if actor ~= nil then
            actor.Remove()
        end
    end
    renderer.ResetRenderPasses()
    renderer.CreateRenderPass("main")
    renderer.main.RenderFlag = 32
    renderer.main.UseAppBackgroundColor = false
    renderer.main.BackgroundColor = CreateRgb(18, 24, 52)
    renderer.CreateRenderPass("gui")
    renderer.gui.RenderFlag = 18
    renderer.gui.CameraName = "guicam"
    renderer.gui.EraseOnStart = false
end

-- From the first screen (+ or 1): the main menu, after its loading screen.
function OpenMainMenu()
    Log("Main menu asked for")
    LeaveScene()
    -- The save record: the accumulated score, the asked questions and the settings.
    gui.LoadTriviaData()
    gui.LoadMainMenu()
end

function LoadingShown()
    Log("Loading screen shown")
end

function LoadingStep()
    local progress = gui.LoadingProgress
    Screen().bar.Value = progress
    if progress >= 1 then
        gui.Screen = "mainmenu"
    end
end

-- ---------------------------------------------------------------------------------------------------------
-- Main menu: Play, or Party play with its number of questions, the options, or the bonus packs.

local PARTY_COUNTS = {5, 10, 15, 20}
local MENU_ITEMS = 4
menu = {choice = 0, party = 1, partyPlay = false}

local function ShowMenu()
    local screen = Screen()
    screen.item0.Text = Text("ui/play")
    screen.item1.Text = Join(Text("ui/party"), Wide("-"), Wide(PARTY_COUNTS[menu.party]), Text("ui/questions"))
    screen.item2.Text = Text("ui/options")
    screen.item3.Text = Text("ui/bonus")
    for i = 0, MENU_ITEMS - 1 do
        if menu.choice == i then
            screen["sel" .. i].Background = Colour("gold")
            screen["item" .. i].TextColor = CreateRgb(20, 24, 52)
        else
            screen["sel" .. i].Background = Colour("panel")
            screen["item" .. i].TextColor = CreateRgb(236, 236, 240)
        end
    end
end

function MenuShown()
    Log("Main menu shown")
    LeaveScene()
    ShowMenu()
    -- From here on the storage's messages may show (those of the load wait until now).
    gui.CanDisplayMsg()
end

function MenuMove(step)
    menu.choice = (menu.choice + step) % MENU_ITEMS
    ShowMenu()
end

function MenuChange(step)
    if menu.choice == 1 then
        menu.party = (menu.party - 1 + step) % #PARTY_COUNTS + 1
        ShowMenu()
    end
end

function MenuChoose()
    if menu.choice == 2 then
        Log("Main menu: options")
        gui.Screen = "options"
        return
    end
    if menu.choice == 3 then
        Log("Main menu: bonus packs")
        gui.Screen = "bonus"
        return
    end
    menu.partyPlay = menu.choice == 1
    gui.SetPartyPlay(menu.partyPlay)
    gui.SetQuestionNumber(PARTY_COUNTS[menu.party])
    if menu.partyPlay then
        Log("Main menu: party play of " .. PARTY_COUNTS[menu.party] .. " questions")
    else
        Log("Main menu: play")
    end
    gui.Screen = "lobby"
end

-- ---------------------------------------------------------------------------------------------------------
-- Options: the sound effects' volume (in tenths), the music on or off, and whether the intro can be skipped
-- (the save record's settings: it keeps the sound volume, the music only as on or off, and the intro can be
-- skipped once the game has saved). B saves them and goes back to the main menu.

local OPTION_ROWS = 2
options = {choice = 0}

local function Percent(volume)
    return Wide(string.format("%d %%", math.floor(volume * 100 + 0.5)))
end

local function ShowOptions()
    local screen = Screen()
    local sound = gui.GetSoundVolume()
    screen.name0.Text = Text("ui/soundvolume")
    screen.value0.Text = Percent(sound)
    screen.volume.Value = sound
    screen.name1.Text = Text("ui/music")
    if gui.GetMusicVolume() > 0 then
        screen.value1.Text = Text("ui/on")
    else
        screen.value1.Text = Text("ui/off")
    end
    screen.name2.Text = Text("ui/skipintro")
    if gui.CanSkipIntro() then
        screen.value2.Text = Text("ui/skipintro_yes")
    else
        screen.value2.Text = Text("ui/skipintro_no")
    end
    for i = 0, OPTION_ROWS - 1 do
        if options.choice == i then
            screen["sel" .. i].Background = Colour("gold")
            screen["name" .. i].TextColor = CreateRgb(20, 24, 52)
            screen["value" .. i].TextColor = CreateRgb(20, 24, 52)
        else
            screen["sel" .. i].Background = Colour("panel")
            screen["name" .. i].TextColor = CreateRgb(236, 236, 240)
            screen["value" .. i].TextColor = CreateRgb(236, 236, 240)
        end
    end
    -- The intro's line is for reading only.
    screen.sel2.Background = Colour("dim")
end

local function OptionsLine()
    return string.format("sound volume %.1f, music %s, skip intro %s", gui.GetSoundVolume(),
                         gui.GetMusicVolume() > 0 and "on" or "off", tostring(gui.CanSkipIntro()))
end

function OptionsShown()
    options.choice = 0
    Log("Options shown: " .. OptionsLine())
    ShowOptions()
end

function OptionsMove(step)
    options.choice = (options.choice + step) % OPTION_ROWS
    ShowOptions()
end

function OptionsChange(step)
    if options.choice == 0 then
        local tenths = math.floor(gui.GetSoundVolume() * 10 + 0.5) + step
        tenths = math.max(0, math.min(10, tenths))
        gui.ChangeSoundVolume(tenths / 10)
        Log("Options: sound volume " .. string.format("%.1f", tenths / 10))
        -- The click plays at the new volume.
        PlaySound("menu_click")
    else
        if gui.GetMusicVolume() > 0 then
            gui.ChangeMusicVolume(0)
        else
            gui.ChangeMusicVolume(1)
        end
        Log("Options: music " .. (gui.GetMusicVolume() > 0 and "on" or "off"))
    end
    ShowOptions()
end

function OptionsBack()
    gui.SaveTriviaData()
    Log("Options saved: " .. OptionsLine())
    gui.Screen = "mainmenu"
end

-- ---------------------------------------------------------------------------------------------------------
-- Bonus packs: the packs in the order of the scores that open them, each with its icon; a pack the
-- accumulated score has not reached shows locked, with the score it needs. A opens an unlocked pack, whose
-- pictures Left and Right step through; B goes back to the list, then to the main menu. The screen takes
-- note of the accumulated score (the packs it opens are no longer new) and a pack once opened is viewed.
-- The icon and the pictures are loaded when the screen asks for them and shown once they are ready. A save
-- record that loads while the screen shows brings its accumulated score: the list follows it.

local BONUS_ROWS = 3
bonus = {choice = 0, count = 0, pack = nil, picture = 0, pending = {}, score = 0}

local function PackUnlocked(pack)
    return gui.GetAccumulatedScore() >= gui.GetBonusPackScore(pack)
end

-- Shows the icon (-1) or a picture of a pack on the control of that name once it is loaded.
local function ShowWhenLoaded(control, pack, image)
    gui.PrecacheBonusPack(pack, image)
    bonus.pending[control] = {pack = pack, image = image}
end

local function ShowBonusList()
    local screen = Screen()
    screen.score.Text = Join(Text("ui/totalscore"), Wide(math.max(0, gui.GetAccumulatedScore())))
    for row = 0, BONUS_ROWS - 1 do
        local shown = row < bonus.count
        for _, part in ipairs({"sel", "icon", "lock", "name", "state"}) do
            screen[part .. row].Visible = shown
        end
        if shown then
            local unlocked = PackUnlocked(row)
            screen["lock" .. row].Visible = not unlocked
            screen["name" .. row].Text = Join(Text("ui/bonuspack"), Wide(row + 1))
            if unlocked then
                local state = Join(Wide(gui.GetBonusImagesCount(row)), Text("ui/pictures"))
                if not gui.IsContentViewed(row) then
                    state = Join(state, Text("ui/new"))
                end
                screen["state" .. row].Text = state
            else
                screen["state" .. row].Text = Join(Text("ui/locked"), Wide(gui.GetBonusPackScore(row)),
                                                   Text("ui/points"))
            end
            local chosen = bonus.choice == row
            screen["sel" .. row].Background = Colour(chosen and "gold" or "panel")
            local colour = chosen and CreateRgb(20, 24, 52) or CreateRgb(236, 236, 240)
            screen["name" .. row].TextColor = colour
            screen["state" .. row].TextColor = colour
        end
    end
    screen.picture.Visible = false
    screen.caption.Visible = false
    screen.hint.Text = Text("ui/bonushint")
end

local function ShowBonusPicture()
    local screen = Screen()
    local count = gui.GetBonusImagesCount(bonus.pack)
    screen.caption.Text = Join(Text("ui/bonuspack"), Wide(bonus.pack + 1), Wide("-"), Text("ui/picture"),
                               Wide(bonus.picture + 1), Text("ui/of"), Wide(count))
    -- The picture shown before is let go, so that loading this one releases it.
    screen.picture.Background = Colour("dim")
    ShowWhenLoaded("picture", bonus.pack, bonus.picture)
    Log("Bonus picture asked for: pack " .. (bonus.pack + 1) .. ", picture " .. (bonus.picture + 1) ..
        " of " .. count)
end

local function LogPacks()
    for pack = 0, bonus.count - 1 do
        Log("Bonus pack " .. (pack + 1) .. ": unlock score " .. gui.GetBonusPackScore(pack) .. ", " ..
            gui.GetBonusImagesCount(pack) .. " pictures, " .. (PackUnlocked(pack) and "unlocked" or "locked"))
    end
end

function BonusShown()
    bonus.choice = 0
    bonus.pack = nil
    bonus.pending = {}
    gui.SetContentScore()
    gui.SetContententBannerAsDisplayer()
    bonus.count = math.min(gui.GetBonusPackCount(), BONUS_ROWS)
    bonus.score = gui.GetAccumulatedScore()
    Log("Bonus packs shown: " .. gui.GetBonusPackCount() .. " packs, accumulated score " .. bonus.score)
    LogPacks()
    for pack = 0, bonus.count - 1 do
        ShowWhenLoaded("icon" .. pack, pack, -1)
    end
    ShowBonusList()
end

function BonusStep()
    local screen = Screen()
    if gui.GetAccumulatedScore() ~= bonus.score then
        bonus.score = gui.GetAccumulatedScore()
        Log("Bonus packs: accumulated score " .. bonus.score)
        LogPacks()
        if bonus.pack == nil then
            ShowBonusList()
        end
    end
    for control, wanted in pairs(bonus.pending) do
        if gui.IsBonusPackReady(wanted.pack, wanted.image) then
            bonus.pending[control] = nil
            screen[control].Background = gui.GetBonusPackDesc(wanted.pack, wanted.image)
            if wanted.image >= 0 then
                Log("Bonus picture shown: pack " .. (wanted.pack + 1) .. ", picture " .. (wanted.image + 1))
            end
        end
    end
end

function BonusMove(step)
    if bonus.pack == nil and bonus.count > 0 then
        bonus.choice = (bonus.choice + step) % bonus.count
        ShowBonusList()
    end
end

function BonusTurn(step)
    if bonus.pack ~= nil then
        local count = gui.GetBonusImagesCount(bonus.pack)
        bonus.picture = (bonus.picture + step) % count
        ShowBonusPicture()
    end
end

function BonusA()
    if bonus.pack ~= nil or bonus.count == 0 then
        return
    end
    local pack = bonus.choice
    if not PackUnlocked(pack) then
        Log("Bonus pack " .. (pack + 1) .. " is locked: it needs " .. gui.GetBonusPackScore(pack))
        return
    end
    if gui.GetBonusImagesCount(pack) == 0 then
        Log("Bonus pack " .. (pack + 1) .. " has no pictures")
        return
    end
    Log("Bonus pack " .. (pack + 1) .. " opened")
    gui.SetContentAsViewd(pack)
    bonus.pack = pack
    bonus.picture = 0
    local screen = Screen()
    for row = 0, BONUS_ROWS - 1 do
        for _, part in ipairs({"sel", "icon", "lock", "name", "state"}) do
            screen[part .. row].Visible = false
        end
    end
    screen.picture.Visible = true
    screen.caption.Visible = true
    screen.hint.Text = Text("ui/viewhint")
    ShowBonusPicture()
end

function BonusB()
    if bonus.pack ~= nil then
        local screen = Screen()
        bonus.pending["picture"] = nil
        screen.picture.Background = Colour("dim")
        -- The pack's pictures are let go; its icon, still on the list, stays.
        gui.UnloadBonusPack(bonus.pack)
        Log("Bonus pack " .. (bonus.pack + 1) .. " closed")
        bonus.pack = nil
        ShowBonusList()
        return
    end
    Log("Bonus packs left")
    gui.Screen = "mainmenu"
end

-- ---------------------------------------------------------------------------------------------------------
-- Lobby: each remote joins with A, steps through the names with Left and Right, and is ready with A; when
-- every joined player is ready, A starts the match. B takes back the last step.

local function ShowSlot(slot)
    local panel = Screen()["slot" .. slot]
    panel.stripe.Background = PlayerColour(slot)
    if gui.IsJoined(slot) then
        panel.name.Text = gui.GetPlayerName(slot)
        if gui.IsReady(slot) then
            panel.state.Text = Text("ui/ready")
            panel.back.Background = Colour("answer")
        else
            panel.state.Text = Text("ui/choose")
            panel.back.Background = Colour("panel")
        end
    else
        panel.name.Text = Join(Text("ui/player"), Wide(slot + 1))
        panel.state.Text = Text("ui/join")
        panel.back.Background = Colour("dim")
    end
end

local function ShowLobby()
    for slot = 0, PLAYERS - 1 do
        ShowSlot(slot)
    end
end

local function LobbyCanStart()
    local joined = 0
    for slot = 0, PLAYERS - 1 do
        if gui.IsJoined(slot) then
            joined = joined + 1
            if not gui.IsReady(slot) then
                return false
            end
        end
    end
    return joined > 0
end

function LobbyShown()
    Log("Lobby shown")
    gui.CleanLobby()
    gui.ImInLobby(true)
    ShowLobby()
end

function LobbyA()
    local slot = gui.GetCurrentGamepad()
    if not gui.IsJoined(slot) then
        gui.Join(slot)
        Log("Lobby: player " .. (slot + 1) .. " joined")
    elseif not gui.IsReady(slot) then
        gui.Ready(slot, true)
        Log("Lobby: player " .. (slot + 1) .. " ready")
    elseif LobbyCanStart() then
        Log("Lobby: the match starts with " .. gui.GetPlayersCount() .. " players")
        gui.ImInLobby(false)
        gui.DisconnectWiiMotes()
        StartGame()
        return
    end
    ShowLobby()
end

function LobbyB()
    local slot = gui.GetCurrentGamepad()
    if gui.IsReady(slot) then
        gui.Ready(slot, false)
    elseif gui.IsJoined(slot) then
        gui.CancelJoin(slot)
    elseif gui.GetPlayersCount() == 0 then
        gui.ImInLobby(false)
        gui.Screen = "mainmenu"
        return
    end
    ShowLobby()
end

function LobbyName(step)
    local slot = gui.GetCurrentGamepad()
    if gui.IsJoined(slot) and not gui.IsReady(slot) then
        if step > 0 then
            gui.NextPlayerName(slot)
        else
            gui.PrevPlayerName(slot)
        end
        ShowSlot(slot)
    end
end

-- ---------------------------------------------------------------------------------------------------------
-- Round intro and puzzle tutorial.

function RoundIntroShown()
    local screen = Screen()
    if game.IsMoonvaleingRound() then
        screen.title.Text = Text("ui/finalround")
        screen.sub.Text = Text("ui/finalrule")
    else
        screen.title.Text = Join(Text("ui/round"), Wide(game.GetRound() + 1))
        screen.sub.Text = Text("ui/getready")
    end
    Log("Round intro shown: round " .. (game.GetRound() + 1) .. " at " .. string.format("%.2f", GetGameTotalTime()) .. " s")
    gui.PlayVo(game.IsMoonvaleingRound() and "round_final" or ({"round_1", "round_2", "round_3"})[game.GetRound() + 1])
    -- The players' match scores so far.
    ShowPanels()
    for slot = 0, PLAYERS - 1 do
        if Plays(slot) then
            PanelOf(slot).score.Text = Wide(gui.GetPlayerGameScore(slot))
        end
    end
    Delay(3, "game.StartRound()")
end

-- The tutorial picture of each puzzle type: how it is answered.
local TUTORIAL_PICTURES = {["Text"] = "hud/tutorial/txt", ["Silhouette"] = "hud/tutorial/silh",
                           ["Upon Reflection"] = "hud/tutorial/upon", ["Who Am I"] = "hud/tutorial/whoa",
                           ["My Play"] = "hud/tutorial/play", ["Sequentials"] = "hud/tutorial/sequ",
                           ["Who Said This"] = "hud/tutorial/said", ["What's Missing"] = "hud/tutorial/miss",
                           ["Mavris Vision"] = "hud/tutorial/mvis", ["Finish The Line"] = "hud/tutorial/line"}

function TutorialShown()
    local screen = Screen()
    screen.title.Text = Text(game.puzzletype.TitleText)
    screen.text.Text = Text(game.puzzletype.TutorialText)
    Log("Tutorial shown: " .. PuzzleWord())
    gui.PlayVo("tutorial")
    local picture = TUTORIAL_PICTURES[PuzzleWord()]
    if picture then
        screen.picture.Background = CreateTextureDesc(picture, 0)
        Log("Tutorial picture: " .. picture)
    else
        screen.picture.Visible = false
        Log("No tutorial picture for the puzzle type " .. PuzzleWord())
    end
    ShowPanels()
    UpdatePanelScores()
    game.BlockChangeState()
    Delay(4, "game.ReadyToChangeState()")
end

-- ---------------------------------------------------------------------------------------------------------
-- The question screen, one for every puzzle type: the question, the four answers on the pad's directions
-- (Up, Right, Left, Down), a film or the clues in the middle, the three pictures of a sequence, the points
-- and the time bars, the buzz-in panel and the players' panels.

-- The film of each puzzle type: the question's attribute that names it.
local FILMS = {["Silhouette"] = "Silhouette", ["Upon Reflection"] = "VideoUponReflexion",
               ["What's Missing"] = "WhatsMissing", ["Mavris Vision"] = "VideoMavrisVision",
               ["My Play"] = "Video", ["Finish The Line"] = "FirstVideo", ["Sequentials"] = "VideoSEQ"}
local SHAKE_WITH_A = {["Upon Reflection"] = true, ["Mavris Vision"] = true}
-- The types whose film the game starts itself (OnStartVideo) and waits for before the answers count.
local GAME_STARTS_FILM = {["My Play"] = true, ["Finish The Line"] = true}

question = {word = "", mode = "", film = nil, slotTexts = {}}

-- The shaders whose first-layer textures the clips draw into: the film picture in the middle of the screen,
-- and the sheet of the sequence's three pictures.
local FILM_SHADER = "hud/film"
local SEQUENCE_SHADER = "hud/sequence"

-- Plays a question's clip into the shader named (the film picture's when none is named); the film picture
-- shows while a clip plays into it.
local function PlayFilm(name, shader)
    if name == nil or name == "" then
        return
    end
    local film = videoplayer[name]
    if film == nil then
        Log("No film " .. name)
        return
    end
    shader = shader or FILM_SHADER
    film.RenderShader = shader
    film.EndingState = "LASTFRAME"
    film.Play()
    question.film = name
    Screen().media.Visible = shader == FILM_SHADER
    Log("Film shown: " .. name)
end

local function StopFilm()
    if question.film ~= nil then
        local film = videoplayer[question.film]
        if film ~= nil then
            film.Stop()
        end
        question.film = nil
    end
end

local function ShowAnswers(visible)
    local screen = Screen()
    for i = 0, 3 do
        screen["answerback" .. i].Visible = visible
        screen["txt_answer" .. i].Visible = visible
        screen["answerback" .. i].Background = Colour("answer")
    end
end

local SLOT_DIRECTIONS = {"ui/up", "ui/rightdir", "ui/down"}

-- The three pictures of a sequence, each under the direction that chooses it with the name of what it shows:
-- the game puts frame f of the sequence's film in each image slot; item i of the question (its right answer
-- lists the items in order) is frame Order<i> - 1.
local function ShowSequence(visible, q)
    local screen = Screen()
    question.slotTexts = {}
    for i = 1, 3 do
        screen["image" .. i].Visible = visible
        screen["slot" .. i].Visible = visible
    end
    if not visible then
        return
    end
    local names = {}
    if q ~= nil then
        for part in string.gmatch(ToString(q.RealAnswer) .. ", ", "(.-), ") do
            names[#names + 1] = part
        end
    end
    for j = 1, 3 do
        local slot = screen["image" .. j]
        local frame = tonumber(string.match(ToString(slot.picture.Background), "(%d+)$"))
        slot.name.Text = Wide("")
        slot.frame.Background = Colour("panel")
        for i = 1, 3 do
            if q ~= nil and frame ~= nil and names[i] ~= nil and q["Order" .. i] - 1 == frame then
                slot.name.Text = Wide(names[i])
            end
        end
        question.slotTexts[j] = Text(SLOT_DIRECTIONS[j])
        screen["slot" .. j].Text = question.slotTexts[j]
    end
    Log("Sequence shown: " .. ToString(screen.image1.name.Text) .. " | " .. ToString(screen.image2.name.Text) ..
        " | " .. ToString(screen.image3.name.Text) .. " for " .. ToString(q.RealAnswer))
end

-- The game time of a moment of the question (its showing, a buzz, a response), by which the match tests check
-- the points each answer was given against the time it came.
local function LogClock(what)
    Log(string.format("Clock: %s at %.4f s", what, GetGameTotalTime()))
end

function QuestionShown()
    local screen = Screen()
    game.BlockChangeState()
    question.word = PuzzleWord()
    question.mode = game.puzzletype.InputType
    screen.title.Text = Text(game.puzzletype.TitleText)
    screen.buzz.Visible = false
    screen.clue.Text = Wide("")
    -- My Play's and Finish The Line's films start as the game asks (OnStartVideo), before the screen comes:
    -- their picture stays; every other question's film starts below.
    screen.media.Visible = GAME_STARTS_FILM[question.word] == true and question.film ~= nil
    ShowPanels()
    UpdatePanelScores()
    local q = game.question
    if q == nil then
        Log("Question screen without a question")
        game.SetTotalStateTimer(0.5)
        return
    end
    screen.txt_question.Text = Wide(q.Question)
    Log("Question shown: " .. question.word .. ": " .. ToString(q.Question))
    LogClock("question")
    if question.mode == "Sequential" then
        ShowAnswers(false)
        ShowSequence(true, q)
        screen.hint.Text = Text("ui/hint_sequence")
        PlayFilm(q.VideoSEQ, SEQUENCE_SHADER)
        Delay(1, "game.ReadyToChangeState()")
        return
    end
    ShowSequence(false)
    ShowAnswers(true)
    game.PrintAnswers()
    Log("Answers shown: " .. ToString(screen.txt_answer0.Text) .. " | " .. ToString(screen.txt_answer1.Text) .. " | " ..
        ToString(screen.txt_answer2.Text) .. " | " .. ToString(screen.txt_answer3.Text))
    Log("Right answer: " .. ToString(q.RealAnswer))
    if question.mode == "Buzz In" then
        if SHAKE_WITH_A[question.word] then
            screen.hint.Text = Text("ui/hint_shakeA")
        else
            screen.hint.Text = Text("ui/hint_shake")
        end
    else
        screen.hint.Text = Text("ui/hint_choice")
    end
    if question.word == "Who Am I" then
        -- The three clues, each on its own line (a long one wraps inside the box).
        screen.clue.Text = JoinWith("\n", Wide(q.Tip1), Wide(q.Tip2), Wide(q.Tip3))
        Log("Clues shown: " .. ToString(q.Tip1) .. " | " .. ToString(q.Tip2) .. " | " .. ToString(q.Tip3))
    end
    if question.word == "Who Said This" then
        -- The line the question asks about, in the voice of who said it: its voice-over is named like the question.
        gui.PlayVo(q.Name)
        Log("Voice line played: " .. q.Name .. " at " .. string.format("%.2f", GetGameTotalTime()) .. " s")
    end
    local attribute = FILMS[question.word]
    if attribute ~= nil and not GAME_STARTS_FILM[question.word] then
        PlayFilm(q[attribute])
    end
    game.SetTotalStateTimer(0.5)
end

function ScreenStep()
    UpdatePanelScores()
end

function OnStartVideo()
    local q = game.question
    local attribute = FILMS[PuzzleWord()]
    if q ~= nil and attribute ~= nil then
        PlayFilm(q[attribute])
    end
end

function OnEndVideo()
    Log("Film ended")
    LogClock("film ended")
end

function OnStartVideoAnswer()
    local q = game.question
    if q ~= nil and PuzzleWord() == "Finish The Line" then
        PlayFilm(q.SecondVideo)
    end
end

function OnEndVideoAnswer()
end

function OnPlayerResponse(slot, points)
    Log("Response: player " .. slot .. " points " .. points)
    LogClock("response of player " .. slot)
    if question.mode ~= "Buzz In" then
        Mark(slot, "ui/answered", "answer")
    end
end

function OnEndQuestion()
end

-- The direction each player chose (answers 0 to 3 are Up, Right, Left and Down). A buzz-in's verdict (right,
-- wrong, time up) stays on the buzzer's panel: the feedback that follows shows no other.
local ANSWER_DIRECTIONS = {"ui/up", "ui/rightdir", "ui/left", "ui/down"}
function ShowPlayerAnswer(slot, answer)
    local direction = ANSWER_DIRECTIONS[answer + 1]
    if direction ~= nil and question.mode ~= "Buzz In" then
        SetMark(slot, UniStringCat(Wide("\187 "), Text(direction)))
    end
end

-- Buzz in: the panel comes in when a player buzzes and goes when nobody answers any more.
function BuzzinMove()
    Screen().buzz.Visible = true
end

function EndBuzzin()
    Screen().buzz.Visible = false
end

function OnBuzzin(slot, points)
    local panel = Screen().buzz
    panel.Visible = true
    panel.who.Text = Join(gui.GetPlayerName(slot), Text("ui/buzzed"), Wide(points), Text("ui/points"))
    panel.frame.Background = PlayerColour(slot)
    Mark(slot, nil, "gold")
    Log("Buzz in: player " .. (slot + 1) .. " for " .. points)
    LogClock("buzz of player " .. slot)
end

function OnRightAnswerBuzzin(slot)
    Mark(slot, "ui/right", "right")
    gui.PlayVo("right_01", "right_02", "right_03")
end

function OnWrongAnswerBuzzin(slot)
    Mark(slot, "ui/wrong", "wrong")
    gui.PlayVo("wrong_01", "wrong_02")
end

function OnEndTimeBuzzin(slot)
    Mark(slot, "ui/timeup", "wrong")
    gui.PlayVo("timeup_01", "timeup_02")
end

function OnEndQuestionBuzzin()
end

-- The buzz-in question's panel leaves; the game waits for its end before the feedback goes on.
function EndFrameAnimation()
    Screen().buzz.Visible = false
    Delay(0.5, "game.BuzzInVideoEnded()")
end

-- Sequence: each step a player chooses shows under the picture; a wrong whole sequence starts again.
function OnPlayerAswer(slot, step, image)
    SetMark(slot, Join(Wide(step), Wide("/"), Wide(3)))
    PanelOf(slot).back.Background = Colour("answer")
end

function OnResetAswer(slot)
    Mark(slot, nil, "panel")
end

function ShowSequentialAnswer(code)
    Log("Sequence answer: " .. code)
    local screen = Screen()
    local order = {math.floor(code / 100), math.floor(code / 10) % 10, code % 10}
    for place, image in ipairs(order) do
        if question.slotTexts[image] ~= nil then
            screen["slot" .. image].Text = UniStringCat(Wide(place .. ". "), question.slotTexts[image])
            screen["image" .. image].frame.Background = Colour("right")
        end
    end
end

-- Feedback: the right answer lights up, each player gets a tick or a cross and the points.
function ShowRightAnswer(answer)
    local screen = Screen()
    for i = 0, 3 do
        if i == answer then
            screen["answerback" .. i].Background = Colour("right")
        else
            screen["answerback" .. i].Background = Colour("dim")
        end
    end
end

function ShowTicket(slot)
    Mark(slot, "ui/right", "right")
    -- Each player's tick or cross gets its line, one after another.
    gui.PlayChainVo(slot, "right_01", "right_02", "right_03")
end

function ShowCross(slot)
    Mark(slot, "ui/wrong", "wrong")
    gui.PlayChainVo(slot, "wrong_01", "wrong_02")
end

function SetScoreZero(slot)
end

function RightAnim(slot)
    Log("Scores: player " .. slot .. " right")
    PanelOf(slot).back.Background = Colour("right")
end

function AddPointsSound(slot)
    PlaySound("menu_click")
end

function WrongAnim(slot)
    Log("Scores: player " .. slot .. " wrong")
    PanelOf(slot).back.Background = Colour("wrong")
end

function WrongAnimMoonvalening(slot)
    Log("Scores: player " .. slot .. " wrong in the final round")
    PanelOf(slot).back.Background = Colour("wrong")
end

function RemovePointsSound(slot, oldScore)
    PlaySound("menu_mouseover")
end

-- After the feedback ("hud/close_question"): the answers close and the film stops.
function CloseQuestion()
    StopFilm()
    local screen = Screen()
    if screen.answerback0 == nil then
        return
    end
    ShowAnswers(false)
    ShowSequence(false)
    screen.media.Visible = false
    screen.buzz.Visible = false
end

-- ---------------------------------------------------------------------------------------------------------
-- Score recap after each round (and each party question), and the final score with the winner.

recap = {final = false, shownAt = 0}

function RecapShown()
    local screen = Screen()
    game.BlockChangeState()
    if menu.partyPlay then
        recap.final = game.GetPuzzle() >= PARTY_COUNTS[menu.party]
    else
        recap.final = game.GetRound() >= 4
    end
    local row = 0
    for slot = 0, PLAYERS - 1 do
        if Plays(slot) then
            local line = screen["row" .. row]
            line.stripe.Background = PlayerColour(slot)
            line.name.Text = gui.GetPlayerName(slot)
            line.round.Text = Wide(gui.GetPlayerScore(slot))
            line.total.Text = Wide(gui.GetPlayerGameScore(slot))
            row = row + 1
        end
    end
    for i = row, PLAYERS - 1 do
        screen["row" .. i].Visible = false
    end
    if recap.final then
        local winner = gui.WinnerPlayer - 1
        screen.title.Text = Text("ui/final")
        screen.sub.Text = Join(gui.GetPlayerName(winner), Text("ui/wins"))
        gui.PlayVo("win_01", "win_02")
        -- The match has added the winner's total to the record: the screen takes note of it and shows it.
        gui.SetContentScore()
        local accumulated = gui.GetAccumulatedScore()
        screen.total.Text = UniStringCat(Text("ui/total"), Wide(": " .. string.format("%d", accumulated)))
        screen.hint.Text = Text("ui/tomenu")
        recap.shownAt = GetGameTotalTime()
        Log("Final score shown: player " .. (winner + 1) .. " wins with " .. game.GetMaxScore() .. " at " ..
            string.format("%.2f", GetGameTotalTime()) .. " s, accumulated " .. accumulated)
        Log("Bonus packs: new content " .. tostring(gui.NewContentBanner()) .. ", unlocked and not viewed " ..
            tostring(gui.NewContentUnlocked()))
        for slot = 0, PLAYERS - 1 do
            if Plays(slot) then
                Log("Final score: player " .. (slot + 1) .. " " .. gui.GetPlayerGameScore(slot))
            end
        end
    else
        screen.title.Text = Text("ui/scores")
        if menu.partyPlay then
            screen.sub.Text = Join(Wide(game.GetPuzzle()), Wide("/"), Wide(PARTY_COUNTS[menu.party]), Text("ui/questions"))
        else
            screen.sub.Text = Join(Text("ui/round"), Wide(game.GetRound()))
        end
        screen.total.Text = Wide("")
        screen.hint.Text = Wide("")
        Log("Score recap shown: round " .. game.GetRound())
        Delay(5, "game.ReadyToChangeState()")
    end
end

function RecapA()
    -- The final score stays at least ten seconds.
    if recap.final and GetGameTotalTime() - recap.shownAt >= 10 then
        Log("Back to the main menu")
        QuitGame()
        gui.Screen = "mainmenu"
    end
end

-- ---------------------------------------------------------------------------------------------------------
-- The match's pause (+ of a player) on the layer "pause": + again goes on (the release of the + that paused
-- is not taken as the second press). The match's time stands still behind it.

local pauseArmed = false
function ShowPause(slot)
    Log("Pause: player " .. (slot + 1))
    pauseArmed = false
    game.PauseGame()
    gui.DisplayGroup("pause", "hud/pause")
end

function PauseRelease()
    if not pauseArmed then
        pauseArmed = true
        return
    end
    gui.DisplayGroup("pause", "")
    game.ContinueGame()
    game.ExitPause()
    Log("Pause ended")
end

-- The pause screen the game's GUI asks for while the Home menu shows or a player's remote is away: during a
-- match a panel on the layer "home" (the Home menu draws over it); outside a match only the log says so.
function ShowPauseHome()
    Log("Pause screen shown")
    if GameExist() then
        gui.DisplayGroup("home", "hud/pausehome")
    end
end

function HidePauseHome()
    Log("Pause screen hidden")
    gui.DisplayGroup("home", "")
end

-- ---------------------------------------------------------------------------------------------------------
-- The message system's screens (its own layer, above the game's): they ask the message system for the texts
-- of the message shown and run its buttons' actions, A the "OK" button and B the "BACK" one.

local BUTTON_KEYS = {"(A) ", "(B) "}
local BUTTON_WORDS = {"OK", "BACK"}

function MessageShown(screen, buttons)
    screen.title.Text = guimessage.GetMessageTitle()
    screen.text.Text = guimessage.GetMessageMainText()
    for i = 1, buttons do
        screen["caption" .. (i - 1)].Text = UniStringCat(Wide(BUTTON_KEYS[i]),
                                                         guimessage.GetButtonText(BUTTON_WORDS[i]))
    end
    Log("Message shown: " .. ToString(screen.title.Text) .. ": " .. ToString(screen.text.Text))
end

-- The remote's message names the player whose remote is away; it closes when the remote is back.
function RemoteMessageShown(screen)
    screen.title.Text = guimessage.GetMessageTitle()
    screen.who.Text = Join(Text("ui/player"), Wide(gui.GetDisconnectedPlayer()))
    screen.text.Text = guimessage.GetMessageMainText()
    Log("Message shown: " .. ToString(screen.title.Text) .. ": " .. ToString(screen.who.Text))
end

function MessageButton(word)
    Log("Message button: " .. word)
    guimessage.DoButtonAction(word)
end

function MessageToDataManagement()
    Log("Message: to the data management")
    gui.ReturnToDataManager()
end

function MessageWithoutSaving()
    Log("Message: playing on without saving")
    gui.ContinueWOsave()
    guimessage.CloseMessage()
end

-- ---------------------------------------------------------------------------------------------------------
-- The effects on the game screens (sparks, counted points, the winner's composition) over the functions above.
dofile("data/scripts/hud/effects.lua")
