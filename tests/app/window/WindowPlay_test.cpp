// A person at the game's window under Xvfb, through xdotool: the keys and the mouse of remote 1 take it from
// the boot screens through the main menu and the lobby into the match's first two questions, which it answers
// right. The game runs on a copy of the sample disc on the real clock, with no input file; each step waits
// for the line the screens log when they take it, and screenshots of the window show each question screen and
// the answer taken. Skipped, saying why, when no X server can be started or driven.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "app/XServer.h"

namespace
{
constexpr const char* XDOTOOL = "/usr/bin/xdotool";
constexpr const char* XWD = "/usr/bin/xwd";

using CLOCK = std::chrono::steady_clock;

// The game's output so far: the runner hands it over about every 100 ms, the person waits on it.
class GAMELOG
{
public:
    void Set(const std::string& output)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_output = output;
    }
    std::string Text() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_output;
    }
    // The run is over: nothing more will come.
    void End() { m_ended = true; }
    bool Ended() const { return m_ended; }
    // Where `text` starts at or after `from`, once it has come within `seconds`; npos when it has not.
    size_t WaitFor(const std::string& text, size_t from, double seconds) const
    {
        const auto deadline = CLOCK::now() + std::chrono::duration<double>(seconds);
        for (;;)
        {
            const size_t found = Text().find(text, from);
            if (found != std::string::npos || CLOCK::now() > deadline || Ended())
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The rest of the line that starts with `text` at or after `from`, once it has come within `seconds`
    // (with its end of line); false when it has not.
    bool WaitForLine(const std::string& text, size_t from, double seconds, std::string* rest,
                     size_t* at) const
    {
        const size_t found = WaitFor(text, from, seconds);
        if (found == std::string::npos)
            return false;
        const auto deadline = CLOCK::now() + std::chrono::seconds(2);
        for (;;)
        {
            const std::string output = Text();
            const size_t end = output.find('\n', found);
            if (end != std::string::npos)
            {
                *rest = output.substr(found + text.size(), end - found - text.size());
                *at = end;
                return true;
            }
            if (CLOCK::now() > deadline || Ended())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    mutable std::mutex m_lock;
    std::string m_output;
    std::atomic<bool> m_ended{false};
};

// xdotool and xwd on the test's X server: keys by their X names, the mouse at points of the screen, whose
// top-left corner the window (640 x 480) sits at.
class PERSON
{
public:
    explicit PERSON(const std::string& display) : m_display(display) {}

    bool Xdotool(const std::string& arguments) const
    {
        const std::string command =
            "DISPLAY=" + m_display + " " + XDOTOOL + " " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // The first line xdotool writes, "" when it fails.
    std::string XdotoolLine(const std::string& arguments) const
    {
        const std::string command = "DISPLAY=" + m_display + " " + XDOTOOL + " " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return "";
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        const int status = pclose(pipe);
        std::string text = read && status == 0 ? line : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    // A key held for a while and let go, as a finger does: the game reads the remote once a frame, and two
    // taps of no length one frame apart would read as one press held (xdotool's "key" and "click").
    bool Key(const std::string& name) const { return Press("keydown " + name, "keyup " + name); }
    // A left click with the mouse brought to a point of the picture (640 x 456, the window's 640 x 480).
    bool ClickAt(int x, int y) const
    {
        if (!Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y * 480 / 456)))
            return false;
        Pause(0.15);
        return Press("mousedown 1", "mouseup 1");
    }
    bool Screenshot(const std::string& path) const
    {
        const std::string command =
            std::string(XWD) + " -root -silent -display " + m_display + " -out " + path;
        return std::system(command.c_str()) == 0;
    }
    bool Press(const std::string& down, const std::string& up) const
    {
        const bool pressed = Xdotool(down);
        Pause(0.08);
        const bool released = Xdotool(up);
        Pause(0.1);
        return pressed && released;
    }
    static void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

private:
    std::string m_display;
};

// The objects of a template file, each as its properties by name (the first of each name).
std::vector<std::map<std::string, std::string>> ReadTemplateObjects(const std::string& path)
{
    std::vector<std::map<std::string, std::string>> objects;
    std::ifstream file(path);
    const std::regex property("<p n=\"(\\w+)\"[^>]*>([^<]*)</p>");
    for (std::string line; std::getline(file, line);)
    {
        std::smatch match;
        if (line.find("<object ") != std::string::npos)
            objects.emplace_back();
        else if (!objects.empty() && std::regex_search(line, match, property))
            objects.back().emplace(match[1].str(), match[2].str());
    }
    return objects;
}

// The keys of the answers 0 to 3, and of the pictures 1 to 3 of a sequence.
const char* const ANSWER_KEYS[4] = {"Up", "Right", "Left", "Down"};
const char* const SEQUENCE_KEYS[3] = {"Up", "Right", "Down"};

// The label (0 to 3) of the question's right answer among the four shown, from the disc's questions: the one
// with this question whose right and false answers are the four shown; -1 when none is.
int RightLabel(const std::vector<std::map<std::string, std::string>>& questions, const std::string& question,
               const std::vector<std::string>& shown)
{
    for (const auto& object : questions)
    {
        auto text = object.find("Question");
        if (text == object.end() || text->second != question)
            continue;
        std::vector<std::string> answers, labels = shown;
        for (const char* name : {"RealAnswer", "FalseAnswer1", "FalseAnswer2", "FalseAnswer3"})
            answers.push_back(object.count(name) ? object.at(name) : "");
        std::sort(answers.begin(), answers.end());
        std::sort(labels.begin(), labels.end());
        if (answers != labels)
            continue;
        for (int label = 0; label < 4; ++label)
            if (shown[label] == object.at("RealAnswer"))
                return label;
    }
    return -1;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The share of a rectangle of the picture (640 x 456 points, from x0, y0 to before x1, y1) that a screenshot
// shows in the colour (the window at the screen's corner, its 480 rows the picture's 456).
double ShareOfColour(const PICTURE& screen, int x0, int y0, int x1, int y1, uint32_t colour)
{
    int inColour = 0, all = 0;
    for (int y = y0 * 480 / 456; y < y1 * 480 / 456; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            inColour += Near(screen.At(x, y), colour, 12) ? 1 : 0;
    return all ? static_cast<double>(inColour) / all : 0.0;
}

double Seconds(CLOCK::time_point since)
{
    return std::chrono::duration<double>(CLOCK::now() - since).count();
}

// A question the person answered: its puzzle type, the label of its right answer (-1 for a sequence) and the
// screenshots of the question shown and of the answer taken.
struct ASKED
{
    std::string m_puzzle;
    int m_rightLabel = -1;
    std::string m_questionShot;
    std::string m_answerShot;
};

// The person's way through the game, step by step: each step waits for the line the screens log when they
// take it. The waits are long for a loaded machine; on an idle one the whole way takes some 40 s.
class PLAYTHROUGH
{
public:
    PLAYTHROUGH(const GAMELOG& log, const PERSON& person, const std::string& discRoot)
        : m_log(log), m_person(person), m_started(CLOCK::now())
    {
        m_questions = ReadTemplateObjects(discRoot + "/data/templates/trivia.kxr");
        for (const auto& object : ReadTemplateObjects(discRoot + "/data/templates/puzzletype.kxr"))
            if (object.count("PuzzleType") && object.count("InputType"))
                m_inputTypes[object.at("PuzzleType")] = object.at("InputType");
    }
    const std::string& Failed() const { return m_failed; }
    const std::string& Steps() const { return m_steps; }
    double Elapsed() const { return Seconds(m_started); }
    size_t Questions() const { return m_questions.size(); }
    size_t PuzzleTypes() const { return m_inputTypes.size(); }

    // From the window's opening to the match's start.
    bool ToTheMatch()
    {
        // The window comes up; the person clicks into it (a window manager's focus).
        std::string window;
        for (int i = 0; i < 100 && window.empty() && !m_log.Ended(); ++i, PERSON::Pause(0.2))
            window = m_person.XdotoolLine("search --onlyvisible --name Moonvale");
        if (!Step("the window shows", !window.empty()) ||
            !Step("the window has the keys", m_person.Xdotool("windowfocus " + window)))
            return false;
        // A (Return) skips the boot screens; the first screen takes it once it shows.
        bool shown = false;
        for (int i = 0; i < 120 && !shown && !m_log.Ended(); ++i)
        {
            m_person.Key("Return");
            shown = m_log.WaitFor("Init screen shown", 0, 0.5) != std::string::npos;
        }
        if (!Step("A skips the boot screens", shown))
            return false;
        // + (=) opens the main menu; a press the first screen has not taken yet is made again.
        bool asked = false;
        for (int i = 0; i < 5 && !asked && !m_log.Ended(); ++i)
        {
            m_person.Key("equal");
            asked = m_log.WaitFor("Main menu asked for", 0, 4.0) != std::string::npos;
        }
        if (!Step("+ opens the main menu", asked) || !WaitFor("Main menu shown", 30))
            return false;
        // Down and Up go to Party play and back to Play; the mouse's left button on Play is A.
        m_person.Key("Down");
        m_person.Key("Up");
        if (!Step("the mouse clicks Play", m_person.ClickAt(320, 210)) || !WaitFor("Main menu: play", 15) ||
            !WaitFor("Lobby shown", 30))
            return false;
        // A click on player 1's card joins; Right steps to the next name; A (Return) is ready, then starts.
        if (!Step("the mouse clicks player 1's card", m_person.ClickAt(90, 228)) ||
            !WaitFor("Lobby: player 1 joined", 15))
            return false;
        m_person.Key("Right");
        m_person.Key("Return");
        if (!WaitFor("Lobby: player 1 ready", 15))
            return false;
        m_person.Key("Return");
        return WaitFor("Lobby: the match starts with 1 players", 15);
    }

    // The next question, answered right in the way its screen asks for: a screenshot once it shows, another
    // once the answer is taken.
    bool AnswerTheNextQuestion(ASKED& asked)
    {
        std::string rest;
        if (!Step("a question shows", m_log.WaitForLine("Question shown: ", m_at, 60, &rest, &m_at)))
            return false;
        const size_t colon = rest.find(": ");
        asked.m_puzzle = rest.substr(0, colon);
        const std::string question = colon == std::string::npos ? "" : rest.substr(colon + 2);
        const auto type = m_inputTypes.find(asked.m_puzzle);
        if (!Step("the puzzle type " + asked.m_puzzle + " is the disc's", type != m_inputTypes.end()))
            return false;
        const bool sequence = type->second == "Sequential";
        std::vector<std::string> keys;
        if (sequence)
        {
            // "Sequence shown: <slot 1> | <slot 2> | <slot 3> for <the items in order>": the keys of the
            // slots in the order of the items.
            if (!Step("the pictures show", m_log.WaitForLine("Sequence shown: ", m_at, 10, &rest, &m_at)))
                return false;
            const size_t forAt = rest.rfind(" for ");
            const std::vector<std::string> slots = Split(rest.substr(0, forAt), " | ");
            for (const std::string& item :
                 Split(forAt == std::string::npos ? "" : rest.substr(forAt + 5), ", "))
                for (size_t slot = 0; slot < slots.size() && slot < 3; ++slot)
                    if (slots[slot] == item)
                        keys.push_back(SEQUENCE_KEYS[slot]);
            if (!Step("the pictures are the items of the right order", slots.size() == 3 && keys.size() == 3))
                return false;
        }
        else
        {
            if (!Step("the answers show", m_log.WaitForLine("Answers shown: ", m_at, 10, &rest, &m_at)))
                return false;
            asked.m_rightLabel = RightLabel(m_questions, question, Split(rest, " | "));
            if (!Step("the right answer is one of the four shown", asked.m_rightLabel >= 0))
                return false;
            keys.push_back(ANSWER_KEYS[asked.m_rightLabel]);
        }
        PERSON::Pause(0.5);
        Step("a screenshot of the question", m_person.Screenshot(asked.m_questionShot));

        // The screen reads the pad a while after it shows: a key it has not taken is pressed again until the
        // screen says it has, within the question's time.
        const auto asking = CLOCK::now();
        auto inTime = [&] { return Seconds(asking) < 30 && !m_log.Ended(); };
        bool answered = false;
        if (sequence)
            while (!answered && inTime())
            {
                for (const std::string& key : keys)
                {
                    m_person.Key(key);
                    PERSON::Pause(0.3);
                }
                answered = m_log.WaitFor("Response: player 0 points ", m_at, 1.5) != std::string::npos;
                if (!answered)
                {
                    // Part of the order came before the screen read the pad: B starts again.
                    m_person.Key("BackSpace");
                    PERSON::Pause(0.4);
                }
            }
        else
        {
            if (type->second == "Buzz In")
            {
                // A shake (Space) buzzes in; the clip puzzles want A held while shaking.
                const bool withA = asked.m_puzzle == "Upon Reflection" || asked.m_puzzle == "Mavris Vision";
                bool buzzed = false;
                while (!buzzed && inTime())
                {
                    if (withA)
                        m_person.Xdotool("keydown Return");
                    m_person.Key("space");
                    PERSON::Pause(0.2);
                    if (withA)
                        m_person.Xdotool("keyup Return");
                    buzzed = m_log.WaitFor("Buzz in: player 1 ", m_at, 0.5) != std::string::npos;
                }
                if (!Step("a shake buzzes in", buzzed))
                    return false;
            }
            while (!answered && inTime())
            {
                m_person.Key(keys[0]);
                answered = m_log.WaitFor("Player 0 answered option ", m_at, 0.6) != std::string::npos;
            }
        }
        if (!Step("the answer is taken", answered) || !WaitFor("Scores: player 0 ", 20))
            return false;
        return Step("a screenshot of the answer", m_person.Screenshot(asked.m_answerShot));
    }

private:
    bool Step(const std::string& what, bool happened)
    {
        m_steps += "\n  " + std::to_string(Elapsed()).substr(0, 5) + " s " + what +
                   (happened ? "" : ": did not happen");
        if (!happened && m_failed.empty())
            m_failed = what;
        return happened;
    }
    bool WaitFor(const std::string& text, double seconds)
    {
        const size_t found = m_log.WaitFor(text, m_at, seconds);
        if (found != std::string::npos)
            m_at = found + text.size();
        return Step("\"" + text + "\" logged", found != std::string::npos);
    }

    const GAMELOG& m_log;
    const PERSON& m_person;
    const CLOCK::time_point m_started;
    std::vector<std::map<std::string, std::string>> m_questions;
    std::map<std::string, std::string> m_inputTypes;
    // Where in the output the next step's line is looked for.
    size_t m_at = 0;
    std::string m_steps;
    std::string m_failed;
};
} // namespace

// The first two questions of a match on the sample disc are a sequence and a multiple-choice question: the
// person answers both (the buzz-in questions come later in the match).
TEST(WindowPlay, APersonsKeysAndMouseTakeRemoteOneThroughTheLobbyIntoTheQuestionsAndAnswerThem)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP()
        << "a person's pace on the real clock is played in the normal build: the sanitizer build runs "
           "several times slower";
#endif
    if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0 || access(XWD, X_OK) != 0)
        GTEST_SKIP() << "no X server can be started or driven: " << XVFB << ", " << XDOTOOL << " or " << XWD
                     << " is missing (packages xvfb, xdotool and x11-apps)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    GAMELOG log;
    PERSON person(server.Name());
    PLAYTHROUGH playthrough(log, person, disc.Root());
    ASSERT_GT(playthrough.Questions(), 100u);
    ASSERT_EQ(playthrough.PuzzleTypes(), 10u);
    ASKED asked[2];
    for (int i = 0; i < 2; ++i)
    {
        asked[i].m_questionShot = disc.Root() + "-question" + std::to_string(i) + ".xwd";
        asked[i].m_answerShot = disc.Root() + "-answer" + std::to_string(i) + ".xwd";
    }
    // The run is ended (through the power button) once the person is done or has given up.
    std::atomic<bool> done{false};
    std::thread play(
        [&]
        {
            if (playthrough.ToTheMatch() && playthrough.AnswerTheNextQuestion(asked[0]))
                playthrough.AnswerTheNextQuestion(asked[1]);
            done = true;
        });
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    options.m_timeoutMs = 150000;
    options.m_stop = &done;
    options.m_whileRunning = [&](const std::string& output) { log.Set(output); };
    MOONVALERUN run = RunMoonvale(disc, {"--log", "log", "--mute"}, options);
    log.Set(run.m_output);
    log.End();
    play.join();
    std::printf("the person's steps:%s\n", playthrough.Steps().c_str());
    const std::string& output = run.m_output;
    const std::string tail = output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    ASSERT_EQ(playthrough.Failed(), "") << playthrough.Steps() << "\n" << tail;
    EXPECT_EQ(run.m_exitCode, 0) << tail;
    EXPECT_EQ(output.find("no display can be opened"), std::string::npos) << "the run was not in a window";

    EXPECT_EQ(FirstOutOfOrder(output, {"Init screen shown", "Main menu asked for", "Main menu shown",
                                       "Main menu: play", "Lobby shown", "Lobby: player 1 joined",
                                       "Lobby: player 1 ready", "Lobby: the match starts with 1 players",
                                       "Round intro shown: round 1", "Tutorial shown: " + asked[0].m_puzzle,
                                       "Question shown: " + asked[0].m_puzzle, "Response: player 0 points ",
                                       "Scores: player 0 right", "Question shown: " + asked[1].m_puzzle,
                                       "Response: player 0 points ", "Scores: player 0 right"}),
              "");
    EXPECT_EQ(asked[0].m_puzzle, "Sequentials");
    EXPECT_EQ(asked[1].m_puzzle, "Text");
    EXPECT_EQ(output.find("Scores: player 0 wrong"), std::string::npos);
    // Each answer is worth points; a multiple-choice answer is the label the key chose.
    const std::regex response("Response: player 0 points (\\d+)\n");
    int responses = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), response); it != std::sregex_iterator();
         ++it, ++responses)
        EXPECT_GT(std::stoi((*it)[1]), 0);
    EXPECT_EQ(responses, 2);
    for (const ASKED& question : asked)
        if (question.m_rightLabel >= 0)
        {
            EXPECT_NE(output.find("Player 0 answered option " + std::to_string(question.m_rightLabel) + "\n"),
                      std::string::npos)
                << tail;
        }

    // Each question screen: the question on its panel, player 1's panel with its red stripe and not yet
    // marked; once the answer is taken, that panel in the colour of a right answer (the disc's textures'
    // colours).
    const uint32_t panel = ShownColour(40, 54, 100), right = ShownColour(44, 168, 76),
                   red = ShownColour(220, 40, 40);
    for (const ASKED& question : asked)
    {
        SCOPED_TRACE(question.m_puzzle);
        const PICTURE shown = ReadXwd(question.m_questionShot);
        const PICTURE taken = ReadXwd(question.m_answerShot);
        ASSERT_FALSE(shown.Empty());
        ASSERT_FALSE(taken.Empty());
        EXPECT_GT(ShareOfColour(shown, 30, 52, 610, 104, panel), 0.6) << "the question's panel";
        EXPECT_GT(ShareOfColour(shown, 17, 406, 23, 450, red), 0.8) << "player 1's stripe";
        EXPECT_GT(ShareOfColour(shown, 30, 406, 160, 452, panel), 0.4) << "player 1's panel";
        EXPECT_EQ(ShareOfColour(shown, 30, 406, 160, 452, right), 0.0)
            << "player 1's panel before the answer";
        EXPECT_GT(ShareOfColour(taken, 30, 406, 160, 452, right), 0.4) << "player 1's panel after the answer";
        EXPECT_GT(ShareOfColour(taken, 17, 406, 23, 450, red), 0.8) << "player 1's stripe";
        std::filesystem::remove(question.m_questionShot);
        std::filesystem::remove(question.m_answerShot);
    }
    std::printf("the person played from the window's opening to the second answer in %.1f s\n",
                playthrough.Elapsed());
}
