// Timelines: reading callback files, choosing the callbacks a playback event fires, running them, and the
// copies' playbacks.
#include "scripting/TimeLineObject.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/Actor.h"
#include "actors/AttachableResource.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "scripting/ScriptInterpreter.h"

// Reads timeline callbacks from a ".cfg" file and runs their scripts as playbacks report events.
// LoadKeys derives the file's path, ProcessConfigFile replaces the list under LIST_FROM_FILE, and
// ReadLineInfo adds one callback for each entry. UpdateCallBacks then takes the event and
// positions from a TRACKINFO, picks the matching callbacks of its list and runs them through
// RunCallBack; for an event that ends the playback it may also notify the actor. The timeline owns
// its callbacks, and a TIMELINETRACKCONTAINER owns the tracks given to it.
int TRACKINFO::m_lastUniqueId = 0;

namespace
{
constexpr int LIST_FROM_FILE = 0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The terminating zero counts as a line end, so the scanning loops also stop on a last line
// without a newline.
bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r' || c == 0;
}

struct KINDNAME
{
    const char* m_name;
    int m_kind;
};

// The event names; every other entry name makes a time callback.
const KINDNAME EVENT_NAMES[] = {
    {"OnEnd", TIMELINE_ONEND},
    {"OnExit", TIMELINE_ONEXIT},
    {"endrun", TIMELINE_ONEXIT},
    {"OnAbort", TIMELINE_ONABORT},
    {"OnStop", TIMELINE_ONSTOP},
    {"OnLoop", TIMELINE_ONLOOP},
    {"OnFirstLoop", TIMELINE_ONFIRSTLOOP},
    {"OnStart", TIMELINE_ONSTART},
};

// "number blanks script": false (time 0, script empty) when no number leads the value.
bool ReadTimedValue(const char* value, float& number, const char*& script)
{
    char* end = nullptr;
    number = std::strtof(value, &end);
    // strtof leaves end at the start when it converts nothing. On success, "1.5 Jump()" gives 1.5
    // and a script pointer to "Jump()" inside value, so value must outlive the use of script.
    if (end == value)
    {
        number = 0.0f;
        script = "";
        return false;
    }
    while (IsBlank(*end))
        ++end;
    script = end;
    return true;
}

// The range includes its start and excludes its end, so a time on the border of two steps fires
// once: a step from 1.0 to 1.5 fires 1.0 and leaves 1.5 to the next. Equal positions fire nothing.
// A current position below the previous one is taken as a wrap: from 9.8 to 0.2 fires 9.9 and 0.1,
// but not 0.2.
bool PositionPassed(float previous, float current, float time)
{
    if (previous <= current)
        return previous <= time && time < current;
    return time >= previous || time < current;
}

bool HasKind(const TIMELINECALLBACKLIST& list, int kind)
{
    for (const TIMELINECALLBACK* callback : list)
    {
        if (callback->m_kind == kind)
            return true;
    }
    return false;
}

// One event can select several kinds: a stop also fires the OnAbort and OnExit callbacks, and an
// abort or a normal end also fires OnExit.
bool Selected(const TIMELINECALLBACKLIST& list, const TIMELINECALLBACK& callback, const TRACKINFO& track)
{
    switch (track.m_event)
    {
    case TIMELINE_EVENT_START:
        return callback.m_kind == TIMELINE_ONSTART;
    case TIMELINE_EVENT_ADVANCE:
        return callback.m_kind == TIMELINE_ONTIME &&
               PositionPassed(track.m_previousPosition, track.m_currentPosition, callback.m_time);
    case TIMELINE_EVENT_END:
        return callback.m_kind == TIMELINE_ONEND || callback.m_kind == TIMELINE_ONEXIT;
    case TIMELINE_EVENT_STOP:
        return callback.m_kind == TIMELINE_ONSTOP || callback.m_kind == TIMELINE_ONABORT ||
               callback.m_kind == TIMELINE_ONEXIT;
    case TIMELINE_EVENT_ABORT:
        return callback.m_kind == TIMELINE_ONABORT || callback.m_kind == TIMELINE_ONEXIT;
    case TIMELINE_EVENT_LOOP:
        return callback.m_kind == TIMELINE_ONLOOP;
    // OnLoop stands in for the first loop only when the list has no OnFirstLoop callback, so the
    // two kinds never both fire for this event.
    case TIMELINE_EVENT_FIRSTLOOP:
        return callback.m_kind ==
               (HasKind(list, TIMELINE_ONFIRSTLOOP) ? TIMELINE_ONFIRSTLOOP : TIMELINE_ONLOOP);
    default:
        return false;
    }
}

bool EndsPlayback(int event)
{
    return event == TIMELINE_EVENT_END || event == TIMELINE_EVENT_STOP || event == TIMELINE_EVENT_ABORT;
}
} // namespace

// Keeps its own zero-terminated copy of the script, cut to SCRIPT_LENGTH characters; a null script
// becomes an empty string. If the allocation fails, m_script stays null and UpdateCallBacks passes
// over the callback.
TIMELINECALLBACK::TIMELINECALLBACK(TIMELINEOBJECT* owner, int kind, float time, const char* script)
    : m_owner(owner), m_kind(kind), m_time(time), m_script(nullptr)
{
    size_t length = script ? std::strlen(script) : 0;
    if (length > SCRIPT_LENGTH)
    {
        LOG::w("%s> script of %u characters cut to %u", "TIMELINECALLBACK", static_cast<unsigned int>(length),
               static_cast<unsigned int>(SCRIPT_LENGTH));
        length = SCRIPT_LENGTH;
    }
    m_script = new (TRACKINFO::GetClassHeap(), __FILE__, __LINE__) char[length + 1];
    if (!m_script)
        return;
    if (length)
        std::memcpy(m_script, script, length);
    m_script[length] = 0;
}

TIMELINECALLBACK::~TIMELINECALLBACK()
{
    delete[] m_script;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, which is what the check in ReadLineInfo relies on.
void* TIMELINECALLBACK::operator new(std::size_t size) noexcept
{
    return ::operator new(size, TRACKINFO::GetClassHeap(), __FILE__, __LINE__);
}

void TIMELINECALLBACK::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

TIMELINEOBJECT::~TIMELINEOBJECT()
{
    m_exitFlags.clear();
    // The map holds plain pointers, so clearing it alone would free neither the lists nor their
    // callbacks.
    for (auto& entry : m_callbackLists)
        DeleteList(entry.second);
    m_callbackLists.clear();
}

void TIMELINEOBJECT::DeleteList(TIMELINECALLBACKLIST* list)
{
    if (!list)
        return;
    for (TIMELINECALLBACK* callback : *list)
        delete callback;
    delete list;
}

// A false answer makes UpdateCallBacks return at once, which skips the exit notice to the actor as
// well as the scripts.
bool TIMELINEOBJECT::CanRunCallbacks(int)
{
    return true;
}

bool TIMELINEOBJECT::LoadKeys()
{
    const char* resourcePath = GetPath();
    size_t length = resourcePath ? std::strlen(resourcePath) : 0;
    // Also keeps the subtraction below from wrapping around. The last three characters are
    // replaced whatever they are: "anims/walk.abc" becomes "anims\walk.cfg".
    if (length < 3)
        return false;
    std::string path(resourcePath, length - 3);
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    path += "cfg";
    return ProcessConfigFile(path.c_str());
}

bool TIMELINEOBJECT::ProcessConfigFile(const char* path)
{
    if (!path || !g_fileSystem || !g_fileSystem->Exists(path))
        return false;
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return false;
    if (!loader->Open(path, false))
    {
        delete loader;
        return false;
    }

    // The old list is dropped only once the new file is open, so a missing or unreadable file
    // leaves the earlier callbacks working. The map slot is refilled at once and keeps no pointer
    // to the deleted list.
    auto old = m_callbackLists.find(LIST_FROM_FILE);
    if (old != m_callbackLists.end())
        DeleteList(old->second);
    m_callbackLists[LIST_FROM_FILE] = new TIMELINECALLBACKLIST;
    // UpdateCallBacks does nothing while this count is zero.
    ++m_listsLoaded;
    // The entry must exist for UpdateCallBacks to accept the end of a playback; its value of zero
    // means the actor is not notified.
    m_exitFlags[LIST_FROM_FILE] = 0;

    const char* text = loader->GetFileInBuffer();
    std::string name;
    std::string value;
    for (const char* line = text; line && *line;)
    {
        const char* next = std::strchr(line, '\n');
        next = next ? next + 1 : line + std::strlen(line);

        const char* p = line;
        while (IsBlank(*p))
            ++p;
        if (!IsLineEnd(*p))
        {
            const char* nameStart = p;
            while (!IsLineEnd(*p) && !IsBlank(*p) && *p != '=')
                ++p;
            name.assign(nameStart, p);
            while (IsBlank(*p))
                ++p;
            // Blank lines are skipped, but any other line without "=" ends the reading with false.
            // Callbacks from the lines before it stay in the list.
            if (*p != '=')
            {
                delete loader;
                return false;
            }
            ++p;
            while (IsBlank(*p))
                ++p;
            const char* valueStart = p;
            // Stops at a carriage return too, so files with Windows line ends leave none in the
            // script. Blanks at the end of the line are kept.
            while (!IsLineEnd(*p))
                ++p;
            value.assign(valueStart, p);
            ReadLineInfo(name.c_str(), value.c_str(), nullptr, path);
        }
        line = next;
    }
    delete loader;
    return true;
}

bool TIMELINEOBJECT::ReadLineInfo(const char* name, const char* value, const char*, const char*)
{
    int kind = TIMELINE_ONTIME;
    float time = 0.0f;
    const char* script = value;
    if (std::strcmp(name, "OnTime") == 0 || std::strcmp(name, "run") == 0)
    {
        ReadTimedValue(value, time, script);
    }
    else if (std::strcmp(name, "OnFrame") == 0)
    {
        float frame = 0.0f;
        ReadTimedValue(value, frame, script);
        // Converts the frame number to the unit of OnTime entries, since PositionPassed compares
        // both in the same way.
        time = frame / FRAMES_PER_SECOND;
    }
    else
    {
        // A name not found here keeps kind TIMELINE_ONTIME and time 0, with the whole value as its
        // script.
        for (const KINDNAME& entry : EVENT_NAMES)
        {
            if (std::strcmp(name, entry.m_name) == 0)
            {
                kind = entry.m_kind;
                break;
            }
        }
    }
    TIMELINECALLBACK* callback = new TIMELINECALLBACK(this, kind, time, script);
    if (!callback)
        return true;
    // The reference is to the map slot itself, which is created as null when absent, so the list
    // made below is stored in the map.
    TIMELINECALLBACKLIST*& list = m_callbackLists[LIST_FROM_FILE];
    if (!list)
        list = new TIMELINECALLBACKLIST;
    list->push_back(callback);
    return true;
}

void TIMELINEOBJECT::UpdateCallBacks(ATTACHABLERESOURCE* copy, TRACKINFO* track)
{
    if (!track || m_listsLoaded == 0 || !CanRunCallbacks(track->m_reproductionId))
        return;
    auto found = m_callbackLists.find(track->m_listId);
    if (found != m_callbackLists.end() && found->second)
    {
        // The scripts are taken first: one of them may read a callback file again, which replaces the list.
        std::vector<std::string> scripts;
        const TIMELINECALLBACKLIST& list = *found->second;
        for (const TIMELINECALLBACK* callback : list)
        {
            if (Selected(list, *callback, *track) && callback->m_script)
                scripts.emplace_back(callback->m_script);
        }
        for (const std::string& script : scripts)
            RunCallBack(copy, script.c_str());
    }
    // Reached even when the track's list is missing or selected nothing, and after the scripts
    // have run, so the actor hears of the end last.
    if (!EndsPlayback(track->m_event))
        return;
    auto flag = m_exitFlags.find(track->m_listId);
    if (flag == m_exitFlags.end())
    {
        LOG::e("%s> reproId not found", "ReproductionEnded");
        return;
    }
    ACTOR* actor = copy ? copy->GetActor() : nullptr;
    if (flag->second != 0 && actor)
        actor->AnimationExitCallback(copy, track->m_listId, track->m_reproductionId);
}

void TIMELINEOBJECT::RunCallBack(ATTACHABLERESOURCE* copy, const char* script)
{
    if (!copy || !script || !g_cmdMgr || !copy->GetMaster())
        return;
    // The script runs only if the copy is among its master's copies in use; otherwise nothing
    // happens. A copy without an actor runs it with a default SAFEID as context.
    for (RESOURCE* inUse = copy->GetMaster()->GetFirstUsedCopy(); inUse; inUse = inUse->GetNextCopy())
    {
        if (inUse != copy)
            continue;
        ACTOR* actor = copy->GetActor();
        g_cmdMgr->Run(script, actor ? actor->GetSafeId() : SAFEID(), g_scriptInterpreterDefault);
        return;
    }
}

TIMELINETRACKCONTAINER::~TIMELINETRACKCONTAINER()
{
    for (TRACKINFO* track : m_tracks)
        delete track;
    m_tracks.clear();
}

// Takes ownership: the track is deleted by DeleteTrack or by the container's destructor, so the
// caller must not delete it.
int TIMELINETRACKCONTAINER::AddTrackCopy(TRACKINFO* track)
{
    if (!track)
        return -1;
    m_tracks.push_back(track);
    return track->m_reproductionId;
}

// A reproduction id other than -1 decides alone and listId is ignored; with -1, the earliest added
// track of that list is returned.
TRACKINFO* TIMELINETRACKCONTAINER::GetTrack(int listId, int reproductionId)
{
    for (TRACKINFO* track : m_tracks)
    {
        if (reproductionId != -1 ? track->m_reproductionId == reproductionId : track->m_listId == listId)
            return track;
    }
    return nullptr;
}

// Matches like GetTrack and removes only the first hit. Pointers obtained earlier for that track
// become invalid.
void TIMELINETRACKCONTAINER::DeleteTrack(int listId, int reproductionId)
{
    for (auto it = m_tracks.begin(); it != m_tracks.end(); ++it)
    {
        TRACKINFO* track = *it;
        if (reproductionId != -1 ? track->m_reproductionId == reproductionId : track->m_listId == listId)
        {
            m_tracks.erase(it);
            delete track;
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
    }
}
