// The scripted input file: its strict reader and the events of each retrace.
#include "pad/PadScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/HostDisc.h"
#include "host/HostSystem.h"
#include "pad/PadState.h"

namespace
{
// The error text for a shake spells out 600, so the two must change together.
constexpr uint32_t MAX_SHAKE_FRAMES = 600;

struct NAMEDVALUE
{
    const char* m_name;
    uint32_t m_value;
};

// The script's words for the buttons. The table's size, 13, is also the highest number of buttons
// one press or release line may name.
constexpr NAMEDVALUE BUTTONS[] = {
    {"A", WPAD_BUTTON_A},       {"B", WPAD_BUTTON_B},         {"1", WPAD_BUTTON_1},
    {"2", WPAD_BUTTON_2},       {"plus", WPAD_BUTTON_PLUS},   {"minus", WPAD_BUTTON_MINUS},
    {"home", WPAD_BUTTON_HOME}, {"up", WPAD_BUTTON_UP},       {"down", WPAD_BUTTON_DOWN},
    {"left", WPAD_BUTTON_LEFT}, {"right", WPAD_BUTTON_RIGHT}, {"Z", WPAD_BUTTON_Z},
    {"C", WPAD_BUTTON_C}};

constexpr NAMEDVALUE EXTENSIONS[] = {
    {"none", HOSTPAD_EXT_NONE}, {"nunchuk", HOSTPAD_EXT_NUNCHUK}, {"classic", HOSTPAD_EXT_CLASSIC}};

// Letter case is ignored, so "a" and "A" name the same button. When no name matches, the value is
// left as it was.
bool FindName(const NAMEDVALUE* table, size_t count, const std::string& word, uint32_t* value)
{
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(table[i].m_name, word.c_str()) == 0)
        {
            *value = table[i].m_value;
            return true;
        }
    return false;
}

bool ParseWhole(const std::string& word, uint32_t low, uint32_t high, uint32_t* value)
{
    // Ten digits are enough for 4294967295 and few enough that the conversion below cannot
    // overflow. Longer words are refused even when they are just leading zeros.
    if (word.empty() || word.size() > 10)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    unsigned long long number = strtoull(word.c_str(), nullptr, 10);
    if (number < low || number > high)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

bool ParseNumber(const std::string& word, float low, float high, float* value)
{
    if (word.empty() || word.size() > 32)
        return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
            return false;
    // strtof sets errno on a range error but does not clear it, so a value left by an earlier call
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    float number = strtof(word.c_str(), &end);
    // The end test catches what passes the character test but is no number: "1.2.3" stops at its
    // second point and a lone "-" at its start.
    if (errno != 0 || *end != '\0' || !std::isfinite(number) || number < low || number > high)
        return false;
    *value = number;
    return true;
}

// Words are parted by runs of blanks and tabs, and no empty word is produced, so ParseEvent may
// count on a first character in each.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        // Blanks at the end of a line leave nothing between at and end, and no word is added for
        // them.
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The event of one line's words (at least two); the reason in `why` when the line is bad.
bool ParseEvent(const std::vector<std::string>& words, PADSCRIPTEVENT* event, std::string* why)
{
    // In "120 2 press A B" the words give frame 120, channel 1, the press event and both button
    // bits. The event may be partly filled when a later word is bad, so it counts only on success.
    if (!ParseWhole(words[0], 0, 0xFFFFFFFFu, &event->m_frame))
    {
        *why = "the frame '" + words[0] + "' is not a whole number";
        return false;
    }
    // Events of the console itself come before the remote's number is read, because they have
    // none.
    if (words[1] == "reset" || words[1] == "power")
    {
        event->m_kind = words[1] == "reset" ? PADSCRIPT_RESET : PADSCRIPT_POWER;
        if (words.size() == 2)
            return true;
        *why = "'" + words[1] + "' takes no value, not '" + words[2] + "'";
        return false;
    }
    if (words[1] == "disc")
    {
        event->m_kind = PADSCRIPT_DISC;
        if (words.size() != 3)
        {
            *why = "'disc' takes 1 value";
            return false;
        }
        // "ok" is not looked up as a fault and leaves m_driveStatus at the value the event was
        // created with.
        if (words[2] != "ok" && !HostDiscParseFault(words[2].c_str(), &event->m_driveStatus))
        {
            *why = "unknown disc state '" + words[2] +
                   "' (cover-open, no-disc, wrong-disc, unreadable, retry, fatal or ok)";
            return false;
        }
        return true;
    }
    uint32_t remote = 0;
    if (!ParseWhole(words[1], 1, WPAD_MAX_CONTROLLERS, &remote))
    {
        *why = "'" + words[1] + "' is neither a remote (1 to 4) nor reset, power or disc";
        return false;
    }
    // Scripts count remotes from 1 and the library counts channels from 0, so remote 2 is channel
    // 1.
    event->m_chan = static_cast<int>(remote) - 1;
    if (words.size() < 3)
    {
        *why = "an event is missing after the remote";
        return false;
    }
    const std::string& name = words[2];
    // The frame, the remote and the event's name come before the values; the check above keeps
    // this subtraction from going below 0.
    size_t arguments = words.size() - 3;
    // Checks the number of values and writes the reason itself, so callers just return false.
    auto needs = [&](size_t low, size_t high)
    {
        if (arguments >= low && arguments <= high)
            return true;
        *why = "'" + name + "' takes " +
               (low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high)) +
               " values";
        return false;
    };
    uint32_t value = 0;
    if (name == "connect" || name == "extension")
    {
        event->m_kind = name == "connect" ? PADSCRIPT_CONNECT : PADSCRIPT_EXTENSION;
        // An extension event must name its extension. For connect it is optional, and without it
        // the event keeps the extension it was created with.
        if (!needs(name == "connect" ? 0 : 1, 1))
            return false;
        if (arguments == 1)
        {
            if (!FindName(EXTENSIONS, std::size(EXTENSIONS), words[3], &value))
            {
                *why = "unknown extension '" + words[3] + "' (none, nunchuk or classic)";
                return false;
            }
            event->m_extension = static_cast<HOSTPADEXTENSION>(value);
        }
        return true;
    }
    if (name == "disconnect")
    {
        event->m_kind = PADSCRIPT_DISCONNECT;
        return needs(0, 0);
    }
    if (name == "press" || name == "release")
    {
        event->m_kind = name == "press" ? PADSCRIPT_PRESS : PADSCRIPT_RELEASE;
        if (!needs(1, std::size(BUTTONS)))
            return false;
        for (size_t i = 3; i < words.size(); ++i)
        {
            if (!FindName(BUTTONS, std::size(BUTTONS), words[i], &value))
            {
                *why = "unknown button '" + words[i] + "'";
                return false;
            }
            // The buttons of one line are gathered into one mask, so naming a button twice changes
            // nothing.
            event->m_buttons |= value;
        }
        return true;
    }
    if (name == "pointer")
    {
        // This is tested before the count of values, since "away" stands alone where a position
        // needs two numbers. Unlike button names it must be in small letters.
        if (arguments == 1 && words[3] == "away")
        {
            event->m_kind = PADSCRIPT_POINTER_AWAY;
            return true;
        }
        event->m_kind = PADSCRIPT_POINTER;
        if (!needs(2, 2))
            return false;
        // The range reaches beyond the screen's 0 to 1 so that a script can point past an edge.
        if (!ParseNumber(words[3], -1.0f, 2.0f, &event->m_x) ||
            !ParseNumber(words[4], -1.0f, 2.0f, &event->m_y))
        {
            *why = "a pointer position is two numbers from -1 to 2, or 'away'";
            return false;
        }
        return true;
    }
    if (name == "stick" || name == "rstick")
    {
        event->m_kind = name == "stick" ? PADSCRIPT_STICK : PADSCRIPT_RIGHT_STICK;
        if (!needs(2, 2))
            return false;
        if (!ParseNumber(words[3], -1.0f, 1.0f, &event->m_x) ||
            !ParseNumber(words[4], -1.0f, 1.0f, &event->m_y))
        {
            *why = "a stick position is two numbers from -1 to 1";
            return false;
        }
        return true;
    }
    if (name == "shake")
    {
        event->m_kind = PADSCRIPT_SHAKE;
        // The default is set first and stays when the line gives no length; a given one overwrites
        // it.
        event->m_count = HOSTPAD_SHAKE_FRAMES;
        if (!needs(0, 1))
            return false;
        // A length of 0 is refused here, although HostPadShake would take it as a request for the
        // default.
        if (arguments == 1 && !ParseWhole(words[3], 1, MAX_SHAKE_FRAMES, &event->m_count))
        {
            *why = "a shake lasts 1 to 600 frames, not '" + words[3] + "'";
            return false;
        }
        return true;
    }
    if (name == "battery")
    {
        event->m_kind = PADSCRIPT_BATTERY;
        if (!needs(1, 1))
            return false;
        // The upper bound of 4 also makes the narrowing to uint8_t in Apply lossless.
        if (!ParseWhole(words[3], 0, HOSTPAD_FULL_BATTERY, &event->m_count))
        {
            *why = "a battery level is 0 to 4, not '" + words[3] + "'";
            return false;
        }
        return true;
    }
    *why = "unknown event '" + name + "'";
    return false;
}

// Carries out one event through the host controls. PadScriptRunFrame calls it without the script's
// lock, since a control may run the program's callbacks before it returns.
void Apply(const PADSCRIPTEVENT& event)
{
    switch (event.m_kind)
    {
    case PADSCRIPT_CONNECT:
        HostPadConnect(event.m_chan, event.m_extension);
        break;
    case PADSCRIPT_DISCONNECT:
        HostPadDisconnect(event.m_chan);
        break;
    case PADSCRIPT_EXTENSION:
        HostPadSetExtension(event.m_chan, event.m_extension);
        break;
    case PADSCRIPT_PRESS:
        HostPadPress(event.m_chan, event.m_buttons);
        break;
    case PADSCRIPT_RELEASE:
        HostPadRelease(event.m_chan, event.m_buttons);
        break;
    case PADSCRIPT_POINTER:
        HostPadPoint(event.m_chan, event.m_x, event.m_y);
        break;
    case PADSCRIPT_POINTER_AWAY:
        HostPadPointAway(event.m_chan);
        break;
    case PADSCRIPT_SHAKE:
        HostPadShake(event.m_chan, event.m_count);
        break;
    case PADSCRIPT_STICK:
        // Both stick events use the same call: 0 is the Nunchuk's stick or the classic
        // controller's left one, 1 the right one.
        HostPadSetStick(event.m_chan, 0, event.m_x, event.m_y);
        break;
    case PADSCRIPT_RIGHT_STICK:
        HostPadSetStick(event.m_chan, 1, event.m_x, event.m_y);
        break;
    case PADSCRIPT_BATTERY:
        HostPadSetBattery(event.m_chan, static_cast<uint8_t>(event.m_count));
        break;
    case PADSCRIPT_RESET:
        HostPressReset();
        break;
    case PADSCRIPT_POWER:
        HostPressPower(0);
        break;
    case PADSCRIPT_DISC:
        HostDiscSetDriveStatus(event.m_driveStatus);
        break;
    }
}

// The script in use. m_next is the index of the first event not yet carried out, and m_lock guards
// both the list and the index.
struct SCRIPT
{
    std::mutex m_lock;
    std::vector<PADSCRIPTEVENT> m_events;
    size_t m_next = 0;
};

SCRIPT& Script()
{
    // The script is built on first use, so it does not depend on the order in which globals are
    // initialised.
    static SCRIPT script;
    return script;
}
} // namespace

// Stops at the first bad line and names it in the error, which may be null. The events read before
// that line are then still in the list, so a caller must go by the result.
bool PadScriptParse(const char* text, size_t size, std::vector<PADSCRIPTEVENT>* events, std::string* error)
{
    events->clear();
    uint32_t lastFrame = 0;
    size_t at = 0;
    // Blank and comment lines are counted too, so the number in an error matches the line in a
    // text editor.
    for (int number = 1; at < size; ++number)
    {
        size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        std::string line(text + at, end - at);
        // Stepping past the line's end also finishes the loop when the last line has no newline,
        // and a closing newline adds no empty line.
        at = end + 1;
        // A carriage return before the newline is dropped, or it would become part of the line's
        // last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string why;
        // The number and name readers use C strings, which end at a NUL, so "A" followed by a NUL
        // and more text would pass as "A".
        if (line.find('\0') != std::string::npos)
            why = "the line holds a NUL byte";
        else
        {
            std::vector<std::string> words = SplitWords(line);
            // A comment must take the whole line. After an event, "#" is read as one more value
            // and refused.
            if (words.empty() || words[0][0] == '#')
                continue;
            // A new event for each line keeps buttons or values of the line before from carrying
            // over.
            PADSCRIPTEVENT event;
            if (words.size() < 2)
                why = "a line is a frame, then an event";
            else if (ParseEvent(words, &event, &why))
            {
                // Frames may repeat but not go back: 10, 10, 12 is accepted, and 12 then 10
                // refused. PadScriptRunFrame relies on this, as it stops at the first event that
                // lies ahead.
                if (event.m_frame < lastFrame)
                    why = "frame " + std::to_string(event.m_frame) + " comes after frame " +
                          std::to_string(lastFrame);
                else
                {
                    lastFrame = event.m_frame;
                    events->push_back(event);
                    // A good line leaves here; whatever reaches the code below is an error with
                    // its reason already in why.
                    continue;
                }
            }
        }
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

bool HostPadLoadScript(const char* path, std::string* error)
{
    // The old script goes first, so a failed load leaves no script running instead of the previous
    // one.
    PadScriptDrop();
    // Passing an error code keeps is_directory from throwing; a missing path simply counts as no
    // folder and fails on opening.
    std::error_code code;
    std::ifstream file;
    // A folder opens as a stream on some libraries and throws on the first read: refuse it as unreadable.
    if (!std::filesystem::is_directory(path ? path : "", code))
        file.open(path ? path : "", std::ios::binary);
    if (!file.is_open())
    {
        if (error)
            *error = std::string(path ? path : "") + ": cannot be read";
        return false;
    }
    std::string text;
    bool unreadable = false;
    try
    {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        unreadable = file.bad();
    }
    catch (const std::exception&)
    {
        // The library reports a failed read by throwing from the stream buffer.
        unreadable = true;
    }
    // The events are read into a list of their own, so a script with a bad line is never put to
    // use in part.
    std::vector<PADSCRIPTEVENT> events;
    std::string why;
    if (unreadable || !PadScriptParse(text.data(), text.size(), &events, &why))
    {
        if (error)
            *error = std::string(path) + ": " + (unreadable ? "cannot be read" : why);
        return false;
    }
    HostPadUseScript(std::move(events));
    return true;
}

void HostPadUseScript(std::vector<PADSCRIPTEVENT> events)
{
    SCRIPT& script = Script();
    std::lock_guard<std::mutex> guard(script.m_lock);
    script.m_events = std::move(events);
    // The new script starts at its first event, so events for frames already past are all carried
    // out on the next run.
    script.m_next = 0;
}

// Carries out the events due up to this retrace, in the script's order. With events at 10, 10 and
// 12, a call for retrace 11 runs the first two and leaves the third, so a skipped retrace loses
// nothing.
void PadScriptRunFrame(uint32_t retrace)
{
    SCRIPT& script = Script();
    for (;;)
    {
        PADSCRIPTEVENT event;
        {
            std::lock_guard<std::mutex> guard(script.m_lock);
            if (script.m_next >= script.m_events.size() || script.m_events[script.m_next].m_frame > retrace)
                return;
            // The event is copied and the index moved on under the lock, before the event runs.
            // The script may then be replaced or dropped meanwhile, and the next round goes on
            // with whatever is there.
            event = script.m_events[script.m_next++];
        }
        Apply(event);
    }
}

void PadScriptDrop()
{
    SCRIPT& script = Script();
    std::lock_guard<std::mutex> guard(script.m_lock);
    script.m_events.clear();
    // The index goes back with the list, so the next retrace finds nothing to do.
    script.m_next = 0;
}
