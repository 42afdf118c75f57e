// Timelines of timed callbacks. TIMELINEOBJECT, mixed into a master, holds callbacks by list id, reads them
// from a callback file and runs those that a copy's playback event selects. TIMELINETRACKCONTAINER, mixed
// into a copy, holds the copy's playbacks (TRACKINFO).
#pragma once

#include <map>
#include <vector>

#include "foundation/HeapManager.h"

class ATTACHABLERESOURCE;
class TIMELINEOBJECT;

// Callback kinds: which playback event fires a callback.
enum TIMELINECALLBACKKIND
{
    TIMELINE_ONTIME = 0,
    TIMELINE_ONEND = 2,
    TIMELINE_ONEXIT = 3,
    TIMELINE_ONABORT = 4,
    TIMELINE_ONSTOP = 5,
    TIMELINE_ONLOOP = 6,
    TIMELINE_ONFIRSTLOOP = 7,
    TIMELINE_ONSTART = 8
};

// Playback events a copy reports.
enum TIMELINEEVENT
{
    TIMELINE_EVENT_START = 0,
    TIMELINE_EVENT_ADVANCE = 1,
    TIMELINE_EVENT_END = 2,
    TIMELINE_EVENT_STOP = 3,
    TIMELINE_EVENT_ABORT = 4,
    TIMELINE_EVENT_LOOP = 5,
    TIMELINE_EVENT_FIRSTLOOP = 6
};

// One playback of a copy.
class TRACKINFO
{
    KORVAN_HEAP_ROOT(TRACKINFO)

public:
    TRACKINFO() : m_reproductionId(m_lastUniqueId++) {}

    int m_listId = 0;
    int m_event = TIMELINE_EVENT_START;
    float m_previousPosition = 0.0f;
    float m_currentPosition = 0.0f;
    int m_reproductionId;

    static int m_lastUniqueId;
};

// One callback; allocated from the heap of TRACKINFO.
class TIMELINECALLBACK
{
public:
    static constexpr size_t SCRIPT_LENGTH = 127;

    TIMELINECALLBACK(TIMELINEOBJECT* owner, int kind, float time, const char* script);
    ~TIMELINECALLBACK();
    TIMELINECALLBACK(const TIMELINECALLBACK&) = delete;
    TIMELINECALLBACK& operator=(const TIMELINECALLBACK&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    TIMELINEOBJECT* m_owner;
    int m_kind;
    float m_time;
    // At most SCRIPT_LENGTH characters.
    char* m_script;
};

typedef std::vector<TIMELINECALLBACK*> TIMELINECALLBACKLIST;

class TIMELINEOBJECT
{
public:
    // Frame rate at which an "OnFrame" frame number becomes a play position.
    static constexpr float FRAMES_PER_SECOND = 60.0f;

    TIMELINEOBJECT() = default;
    virtual ~TIMELINEOBJECT();
    TIMELINEOBJECT(const TIMELINEOBJECT&) = delete;
    TIMELINEOBJECT& operator=(const TIMELINEOBJECT&) = delete;

    // Callbacks may be refused for a playback; all are allowed here.
    virtual bool CanRunCallbacks(int reproductionId);
    // The path of the resource's file.
    virtual const char* GetPath() = 0;

    // Reads the callback file named after GetPath() with the extension "cfg".
    bool LoadKeys();
    // True when the whole file was read; a new list 0 replaces the old one (freed) once the file opens.
    bool ProcessConfigFile(const char* path);
    // Appends the callback of one line to list 0.
    bool ReadLineInfo(const char* name, const char* value, const char* folder, const char* path);
    // Runs the callbacks the track's event selects, then reports the end of a playback to the actor.
    void UpdateCallBacks(ATTACHABLERESOURCE* copy, TRACKINFO* track);
    void RunCallBack(ATTACHABLERESOURCE* copy, const char* script);

    // Frees a list and its callbacks.
    static void DeleteList(TIMELINECALLBACKLIST* list);

    std::map<int, char> m_exitFlags;
    std::map<int, TIMELINECALLBACKLIST*> m_callbackLists;
    int m_listsLoaded = 0;
};

class TIMELINETRACKCONTAINER
{
public:
    TIMELINETRACKCONTAINER() = default;
    ~TIMELINETRACKCONTAINER();
    TIMELINETRACKCONTAINER(const TIMELINETRACKCONTAINER&) = delete;
    TIMELINETRACKCONTAINER& operator=(const TIMELINETRACKCONTAINER&) = delete;

    // Takes ownership of the track; returns its reproduction id.
    int AddTrackCopy(TRACKINFO* track);
    // Matches on the reproduction id unless it is -1, then on the list id.
    TRACKINFO* GetTrack(int listId, int reproductionId);
    void DeleteTrack(int listId, int reproductionId);

    std::vector<TRACKINFO*> m_tracks;
};
