// The command manager: interpreter slots, script runs, the delayed queues, the root namespace table and the
// lookup of root namespace and custom handles.
#include "command/CmdMgr.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "scripting/InterpolationManager.h"

// Dispatches script text, script holders and suspended coroutines to the interpreter in a numbered
// slot, either at once or when a clock reaches a due value. Scheduled work goes into one of four
// sorted linked lists; Step runs what is due, advances the interpolations and then frees finished
// entries, while cancelling only marks them. The engine above plugs in through static function
// pointers, which are null-checked here before a call, so they can be set before a manager exists.
// Root namespace names live in a static table whose row numbers double as handle indices. A
// manager must be constructed before Init, because the constructor adds the type registration hook
// that Init runs.
CMDMGR* g_cmdMgr = nullptr;

// Does not store the result in g_cmdMgr; the caller assigns it and owns the object.
CMDMGR* CMDMGRCreate()
{
    return new CMDMGR();
}

// Callers that create the manager through this pointer get whatever it is set to, so a replacement
// can return a derived class.
CMDMGR* (*CMDMGRCreator)() = CMDMGRCreate;

ROOTNAMESPACEOBJECT CMDMGR::s_rootNamespaceObjects[ROOT_NAMESPACE_OBJECTS_MAX] = {};
int CMDMGR::s_rootNamespaceObjectCount = 0;
CUSTOMSAFEIDMANAGER CMDMGR::m_customSafeIdManagers[CUSTOM_SAFEID_TYPES_MAX] = {};
int CMDMGR::m_customSafeIdTypeCount = 0;
// Indexed directly by handle type, which is why the setter and ResolveSafeId both check the range
// first.
SAFEIDRESOLVER CMDMGR::s_safeIdResolvers[SAFEIDTYPE_SCRIPTINGROOT] = {};
ROOTNAMESPACEGETTER CMDMGR::s_engineRootGetters[ENGINEROOT_COUNT] = {};
CMDCLOCKSOURCE CMDMGR::s_clockSource = nullptr;
CMDINGAMEQUERY CMDMGR::s_inGameQuery = nullptr;
SCRIPTMASTERBYNAME CMDMGR::s_scriptMasterByName = nullptr;
SCRIPTMASTERBYID CMDMGR::s_scriptMasterById = nullptr;
SCRIPTINTERPRETERFACTORY CMDMGR::s_nativeInterpreterFactory = nullptr;
CMDFILEEXISTS CMDMGR::s_fileExists = nullptr;
CMDFILEOPENER CMDMGR::s_fileOpener = nullptr;
CMDACTORFACTORY CMDMGR::s_actorFactory = nullptr;
CMDMASTERFACTORY CMDMGR::s_masterFactory = nullptr;

namespace
{
// Without a query the answer is false, so entries made then count as not in game.
bool IsInGame()
{
    return CMDMGR::s_inGameQuery && CMDMGR::s_inGameQuery();
}

CMDCLOCKS Clocks()
{
    return CMDMGR::s_clockSource ? CMDMGR::s_clockSource() : CMDCLOCKS();
}

// Frame counters become floats so that the four queues can share one comparison against m_due: an
// entry due at frame 120 is held as 120.0 and released once the counter reads 120.
float QueueClock(int queue)
{
    const CMDCLOCKS clocks = Clocks();
    switch (queue)
    {
    case CMDMGR::QUEUE_GAME_TIME:
        return clocks.m_gameTime;
    case CMDMGR::QUEUE_REAL_TIME:
        return clocks.m_realTime;
    case CMDMGR::QUEUE_GAME_FRAMES:
        return static_cast<float>(clocks.m_gameFrames);
    default:
        return static_cast<float>(clocks.m_realFrames);
    }
}

// Releases the holder but not a coroutine handle. A coroutine entry therefore has to be resumed or
// cancelled before it gets here.
void FreeEntry(DELAYEDSCRIPT* entry)
{
    delete entry->m_script;
    delete entry;
}

// Case does not matter: "Scene" finds the row registered as "scene". The result is -1 for a null
// or unknown name.
int FindRootNamespaceRow(const char* name)
{
    if (!name)
        return -1;
    for (int row = 0; row < CMDMGR::s_rootNamespaceObjectCount; ++row)
        if (stricmp(CMDMGR::s_rootNamespaceObjects[row].m_name, name) == 0)
            return row;
    return -1;
}
} // namespace

CMDMGR::CMDMGR() : m_interpreters{}, m_queues{}, m_interpolationManager(nullptr)
{
    g_FUNCLIST_CmdLoadRunners.PushFront(LoadRunnersInformation);
    m_interpolationManager = new INTERPOLATIONMANAGER();
}

// The order matters: cancelling waiting coroutines needs their interpreters, so the interpreters
// are deleted last, after the queues and the interpolation manager.
CMDMGR::~CMDMGR()
{
    CleanAllCommands(false, SAFEID::NOTVALID);
    for (DELAYEDSCRIPT*& head : m_queues)
    {
        while (head)
        {
            // Read before the entry is freed, since the link is part of the entry.
            DELAYEDSCRIPT* next = head->m_next;
            FreeEntry(head);
            head = next;
        }
    }
    delete m_interpolationManager;
    m_interpolationManager = nullptr;
    for (SCRIPTINTERPRETER*& interpreter : m_interpreters)
    {
        delete interpreter;
        interpreter = nullptr;
    }
}

void CMDMGR::Init()
{
    // The hooks come first because the interpreters copy the type registry in their Init; a type
    // registered after that would not be in their copy.
    g_FUNCLIST_CmdLoadRunners.Run();
    for (SCRIPTINTERPRETER* interpreter : m_interpreters)
        if (interpreter)
            interpreter->Init();
}

// ---------------------------------------------------------------------------------------------------------------
// Interpreters

SCRIPTINTERPRETER* CMDMGR::InterpreterFor(unsigned int type)
{
    // The type is unsigned, so a negative number cast to it becomes a huge value and fails the
    // same range test.
    SCRIPTINTERPRETER* interpreter = type < INTERPRETER_SLOTS ? m_interpreters[type] : nullptr;
    if (!interpreter)
        LOG::e("missing interpreter for type %d", static_cast<int>(type));
    return interpreter;
}

// Ownership passes only on true. After false the manager keeps no pointer, and the interpreter
// still belongs to the caller.
bool CMDMGR::RegisterScriptInterpreter(unsigned int type, SCRIPTINTERPRETER* interpreter)
{
    if (type >= INTERPRETER_SLOTS)
    {
        LOG::e("RegisterScriptInterpreter> no slot for interpreter type %d", static_cast<int>(type));
        return false;
    }
    if (m_interpreters[type])
    {
        LOG::e("Script interpreter for type %d already registered!", static_cast<int>(type));
        return false;
    }
    m_interpreters[type] = interpreter;
    return true;
}

const char* CMDMGR::GetInterpreterName(unsigned int type)
{
    if (type >= INTERPRETER_SLOTS || !m_interpreters[type])
        return "";
    return m_interpreters[type]->GetName();
}

SCRIPTINTERPRETER* CMDMGR::GetScriptInterpreter(const char* name)
{
    if (!name)
        return nullptr;
    for (SCRIPTINTERPRETER* interpreter : m_interpreters)
    {
        if (!interpreter)
            continue;
        const char* own = interpreter->GetName();
        if (own && stricmp(own, name) == 0)
            return interpreter;
    }
    return nullptr;
}

// The default has to change before the two shared empty holders are rebuilt, because their
// constructors pick it up.
void CMDMGR::SetScriptInterpreterDefault(unsigned int type)
{
    g_scriptInterpreterDefault = type;
    // Assigning an empty holder frees text and bytes and takes the new default type.
    SCRIPTBASE<>::EMPTY = SCRIPTBASE<>();
    SCRIPTBASE<1>::EMPTY = SCRIPTBASE<1>();
}

// ---------------------------------------------------------------------------------------------------------------
// Running scripts

bool CMDMGR::Run(const char* text, const SAFEID& context, unsigned int type)
{
    SCRIPTINTERPRETER* interpreter = InterpreterFor(type);
    if (!interpreter)
        return false;
    // The holder lives only for this call, unlike a scheduled one, which its queue entry keeps
    // until it is freed.
    SCRIPTBASE<> holder(text, type);
    return interpreter->RunScript(&holder, context);
}

SRESULT CMDMGR::EvaluateCommand(const char* text, const SAFEID& context, unsigned int type)
{
    SCRIPTINTERPRETER* interpreter = InterpreterFor(type);
    if (!interpreter)
        return SRESULT(SRESULT::EMPTY);
    SCRIPTBASE<1> holder(text, type);
    return interpreter->EvaluateCommand(&holder, context);
}

SRESULT EvaluateExpression(const char* text, const SAFEID& context, unsigned int type)
{
    return g_cmdMgr ? g_cmdMgr->EvaluateCommand(text, context, type) : SRESULT();
}

const char* InterpreterName(unsigned int type)
{
    return g_cmdMgr ? g_cmdMgr->GetInterpreterName(type) : "";
}

// The slot comes from the holder itself, so a script runs in its own language whoever calls it.
// The holder is not deleted here: queue entries free theirs later, and script masters are looked
// up again for another run.
bool CMDMGR::RunScript(SCRIPTBASE<>* script, const SAFEID& context)
{
    if (!script)
        return false;
    SCRIPTINTERPRETER* interpreter = InterpreterFor(script->m_interpreterType);
    if (!interpreter)
        return false;
    return interpreter->RunScript(script, context);
}

// A missing lookup function, a null name and an unknown name all end in the same log message and
// false.
bool CMDMGR::RunScriptMaster(const char* name, const SAFEID& context)
{
    SCRIPTBASE<>* script = s_scriptMasterByName && name ? s_scriptMasterByName(name) : nullptr;
    if (!script)
    {
        LOG::e("could not find scrip master %s to run", name ? name : "");
        return false;
    }
    return RunScript(script, context);
}

bool CMDMGR::RunScriptMaster(const SAFEID& id, const SAFEID& context)
{
    SCRIPTBASE<>* script = s_scriptMasterById ? s_scriptMasterById(id) : nullptr;
    if (!script)
    {
        LOG::e("could not find scrip master to run (by id)");
        return false;
    }
    return RunScript(script, context);
}

// ---------------------------------------------------------------------------------------------------------------
// Delays

DELAYEDSCRIPT* CMDMGR::NewEntry(float due, const SAFEID& context)
{
    DELAYEDSCRIPT* entry = new DELAYEDSCRIPT();
    if (!entry)
        return nullptr;
    entry->m_due = due;
    entry->m_context = context;
    // Sampled when the entry is made, not when it runs. CleanAllCommands with onlyInGame therefore
    // still catches an entry queued during a match after that match has ended.
    entry->m_inGame = IsInGame();
    return entry;
}

void CMDMGR::ScheduleScriptAtTime(SCRIPTBASE<>* script, float due, bool realTime, const SAFEID& context)
{
    QueueScript(script, due, realTime ? QUEUE_REAL_TIME : QUEUE_GAME_TIME, context);
}

void CMDMGR::ScheduleScriptAtFrame(SCRIPTBASE<>* script, int due, bool realFrames, const SAFEID& context)
{
    QueueScript(script, static_cast<float>(due), realFrames ? QUEUE_REAL_FRAMES : QUEUE_GAME_FRAMES, context);
}

bool CMDMGR::YieldScriptForTime(float due, bool realTime, const SAFEID& context, unsigned int type)
{
    return QueueYield(due, realTime ? QUEUE_REAL_TIME : QUEUE_GAME_TIME, context, type);
}

bool CMDMGR::YieldScriptForFrames(int due, bool realFrames, const SAFEID& context, unsigned int type)
{
    return QueueYield(static_cast<float>(due), realFrames ? QUEUE_REAL_FRAMES : QUEUE_GAME_FRAMES, context,
                      type);
}

// Takes ownership of the holder on every path, so the caller must not use or delete it afterwards,
// even when no entry could be made.
void CMDMGR::QueueScript(SCRIPTBASE<>* script, float due, QUEUE queue, const SAFEID& context)
{
    DELAYEDSCRIPT* entry = NewEntry(due, context);
    if (!entry)
    {
        delete script;
        return;
    }
    entry->m_script = script;
    EnQueueDelayedScript(entry, &m_queues[queue]);
}

bool CMDMGR::QueueYield(float due, QUEUE queue, const SAFEID& context, unsigned int type)
{
    // Looked up before yielding, so that a bad type fails while the calling script is still
    // running normally.
    SCRIPTINTERPRETER* interpreter = InterpreterFor(type);
    if (!interpreter)
        return false;
    void* handle = interpreter->YieldScript();
    if (!handle)
    {
        LOG::e("could not yield script!");
        return false;
    }
    DELAYEDSCRIPT* entry = NewEntry(due, context);
    if (!entry)
    {
        // The script is already suspended at this point. With no entry to resume it, the handle
        // has to be cancelled.
        interpreter->CancelScript(handle);
        return false;
    }
    entry->m_coroutine = handle;
    entry->m_interpreterType = type;
    EnQueueDelayedScript(entry, &m_queues[queue]);
    return true;
}

// Walks the links rather than the entries, so inserting at the head, in the middle or into an
// empty list is the same operation. Step relies on the ascending order to stop early.
void CMDMGR::EnQueueDelayedScript(DELAYEDSCRIPT* entry, DELAYEDSCRIPT** head)
{
    if (!entry || !head)
        return;
    DELAYEDSCRIPT** link = head;
    // Passing equal values keeps first come, first served: with 1, 2, 2, 5 queued, a new 2 lands
    // just before the 5.
    while (*link && (*link)->m_due <= entry->m_due)
        link = &(*link)->m_next;
    entry->m_next = *link;
    *link = entry;
}

// Both filters must match when both are given. Entries are marked and left linked, because a
// script may call this while Step is walking the same lists.
void CMDMGR::CleanAllCommands(bool onlyInGame, const SAFEID& context)
{
    const bool filterContext = context.Valid();
    for (DELAYEDSCRIPT* head : m_queues)
    {
        for (DELAYEDSCRIPT* entry = head; entry; entry = entry->m_next)
        {
            if (onlyInGame && !entry->m_inGame)
                continue;
            if (filterContext && entry->m_context != context)
                continue;
            // The done test keeps a coroutine from being cancelled twice, or after it has been
            // resumed.
            if (entry->m_coroutine && !entry->m_done)
            {
                // Reads the slot directly instead of calling InterpreterFor, so an empty slot is
                // passed over without a log entry.
                SCRIPTINTERPRETER* interpreter = entry->m_interpreterType < INTERPRETER_SLOTS
                                                     ? m_interpreters[entry->m_interpreterType]
                                                     : nullptr;
                if (interpreter)
                    interpreter->CancelScript(entry->m_coroutine);
            }
            entry->m_done = true;
        }
    }
}

// Works in three passes: run due entries queue by queue, step the interpolations, then unlink and
// free what is done. Freeing waits until the end because the first pass still follows m_next of
// entries that have run.
void CMDMGR::Step()
{
    // Entries stay linked while scripts run, so the scripts may queue and cancel entries during the walk.
    for (int queue = 0; queue < QUEUE_COUNT; ++queue)
    {
        // Read once per queue, so time that passes while its scripts run does not make further
        // entries due.
        const float clock = QueueClock(queue);
        // The next link is read after the script has run, so new entries can join the walk. At
        // clock 10.0, a script due at 9.5 that queues another for 9.7 sees it run in this Step;
        // one queued for 9.0 is inserted ahead of it and waits for the next Step.
        for (DELAYEDSCRIPT* entry = m_queues[queue]; entry && entry->m_due <= clock; entry = entry->m_next)
        {
            // Cancelled since it was queued, perhaps by a script that ran earlier in this same
            // walk.
            if (entry->m_done)
                continue;
            // Done before it runs: a script that cleans its own delays does not cancel the coroutine it is.
            entry->m_done = true;
            if (entry->m_script)
            {
                // The result is ignored: a script that fails is dropped like one that succeeds and
                // is not retried.
                RunScript(entry->m_script, entry->m_context);
            }
            else if (entry->m_coroutine)
            {
                SCRIPTINTERPRETER* interpreter = InterpreterFor(entry->m_interpreterType);
                // If the script yields again while resumed, QueueYield makes a fresh entry for it;
                // this one stays done.
                if (interpreter)
                    interpreter->ResumeScript(entry->m_coroutine, entry->m_context);
            }
        }
    }

    // Runs after the queues, so interpolations advance on the state this frame's scripts left
    // behind. The step is 0 without a clock source.
    if (m_interpolationManager)
        m_interpolationManager->Step(Clocks().m_gameStep);

    // Sweeps whole lists, not just the due part, since cancelled entries may lie anywhere.
    for (DELAYEDSCRIPT*& head : m_queues)
    {
        DELAYEDSCRIPT** link = &head;
        while (*link)
        {
            DELAYEDSCRIPT* entry = *link;
            if (entry->m_done)
            {
                *link = entry->m_next;
                FreeEntry(entry);
            }
            else
            {
                link = &entry->m_next;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Root namespace objects

#define KORVAN_ENGINE_ROOT_GETTER_DEFINE(NAME)                                                               \
    CMDBASE* __GetRootNamespaceObject_##NAME()                                                               \
    {                                                                                                        \
        return CMDMGR::GetEngineRoot(ENGINEROOT_##NAME);                                                     \
    }
// The table stores getters without parameters, so each row needs its own function. Each one asks
// GetEngineRoot at call time, which lets a subsystem provide or withdraw its object after the name
// is registered.
KORVAN_ENGINE_ROOT_ROWS(KORVAN_ENGINE_ROOT_GETTER_DEFINE)
#undef KORVAN_ENGINE_ROOT_GETTER_DEFINE

void CMDMGR::RegisterRootNamespaceObjects()
{
#define KORVAN_ENGINE_ROOT_REGISTER(NAME) RegisterRootNamespaceObject(#NAME, __GetRootNamespaceObject_##NAME);
    // Registers the names in list order, so in an empty table "scene" gets row 0, "game" row 1,
    // and "guimessage" row 10.
    KORVAN_ENGINE_ROOT_ROWS(KORVAN_ENGINE_ROOT_REGISTER)
#undef KORVAN_ENGINE_ROOT_REGISTER
}

// All checks come before the count is raised, so a refused name leaves the table unchanged. Rows
// are not removed or reordered here, which keeps handles made from row numbers valid.
void CMDMGR::RegisterRootNamespaceObject(const char* name, ROOTNAMESPACEGETTER getter)
{
    if (!name)
        return;
    if (s_rootNamespaceObjectCount >= ROOT_NAMESPACE_OBJECTS_MAX)
    {
        LOG::e("cannot register more than %d root namespace objects! registering '%s' failed",
               ROOT_NAMESPACE_OBJECTS_MAX, name);
        return;
    }
    // A name of exactly 50 characters still fits: with its terminator it fills the 51 bytes of
    // m_name.
    if (std::strlen(name) > static_cast<size_t>(ROOT_NAMESPACE_NAME_LENGTH))
    {
        LOG::e("cannot register root namespace objects with name longer than %d! registering '%s' failed",
               ROOT_NAMESPACE_NAME_LENGTH, name);
        return;
    }
    if (FindRootNamespaceRow(name) >= 0)
    {
        LOG::e("root namespace object '%s' already registered!", name);
        return;
    }
    ROOTNAMESPACEOBJECT& row = s_rootNamespaceObjects[s_rootNamespaceObjectCount++];
    std::strcpy(row.m_name, name);
    row.m_getter = getter;
}

void CMDMGR::InitRootNamespaceObject(CMDBASE* object, const char* name)
{
    const int row = FindRootNamespaceRow(name);
    if (row < 0)
    {
        LOG::e("trying to initialize a root namespace object that is not registered! %s", name ? name : "");
        return;
    }
    if (!object)
        return;
    // Takes the spelling from the table, not from the caller: asking for "SCENE" names the object
    // "scene" if it was registered that way.
    CONSTANTSTRING<char> text(s_rootNamespaceObjects[row].m_name);
    object->SetName(text);
    object->m_registryKey = text;
    // The row number goes into the handle, and the lookup by handle uses its index as the row
    // again.
    object->m_safeId = SAFEID(0, static_cast<short>(row), SAFEIDTYPE_NAMESPACEROOT);
}

CMDBASE* CMDMGR::GetRootNamespaceObject(const char* name)
{
    const int row = FindRootNamespaceRow(name);
    if (row < 0 || !s_rootNamespaceObjects[row].m_getter)
        return nullptr;
    return s_rootNamespaceObjects[row].m_getter();
}

CMDBASE* CMDMGR::GetRootNamespaceObject(SAFEID id)
{
    const int row = id.GetIndex();
    if (row < 0 || row >= s_rootNamespaceObjectCount || !s_rootNamespaceObjects[row].m_getter)
        return nullptr;
    return s_rootNamespaceObjects[row].m_getter();
}

CMDBASE* CMDMGR::GetCustomObject(SAFEID id)
{
    // The unsigned cast folds two tests into one. A type just below the custom range gives -1,
    // which becomes 4294967295 and fails; with three types registered, only rows 0 to 2 pass.
    const unsigned int row = static_cast<unsigned int>(static_cast<int>(id.GetType()) - SAFEIDTYPE_CUSTOM);
    if (row >= static_cast<unsigned int>(m_customSafeIdTypeCount) || row >= CUSTOM_SAFEID_TYPES_MAX)
    {
        LOG::e("%s> Unknown SAFEID type", "GetCustomObject");
        return nullptr;
    }
    if (!m_customSafeIdManagers[row])
        return nullptr;
    return m_customSafeIdManagers[row](id);
}

// ---------------------------------------------------------------------------------------------------------------
// What the subsystems above provide

void CMDMGR::SetSafeIdResolver(int type, SAFEIDRESOLVER resolver)
{
    if (type <= SAFEIDTYPE_NONE || type >= SAFEIDTYPE_SCRIPTINGROOT)
    {
        LOG::e("SetSafeIdResolver> no engine handle kind %d", type);
        return;
    }
    s_safeIdResolvers[type] = resolver;
}

CMDBASE* CMDMGR::ResolveSafeId(SAFEID id)
{
    const int type = id.GetType();
    if (type <= SAFEIDTYPE_NONE || type >= SAFEIDTYPE_SCRIPTINGROOT || !s_safeIdResolvers[type])
        return nullptr;
    return s_safeIdResolvers[type](id);
}

void CMDMGR::SetEngineRootGetter(ENGINEROOTROW row, ROOTNAMESPACEGETTER getter)
{
    if (row < 0 || row >= ENGINEROOT_COUNT)
        return;
    s_engineRootGetters[row] = getter;
}

// Null means either a row out of range or a subsystem that has not provided its getter; the two
// are not told apart.
CMDBASE* CMDMGR::GetEngineRoot(ENGINEROOTROW row)
{
    if (row < 0 || row >= ENGINEROOT_COUNT || !s_engineRootGetters[row])
        return nullptr;
    return s_engineRootGetters[row]();
}

// With null, the clocks read 0, so only entries due at 0 or earlier are released.
void CMDMGR::SetClockSource(CMDCLOCKSOURCE source)
{
    s_clockSource = source;
}

void CMDMGR::SetInGameQuery(CMDINGAMEQUERY query)
{
    s_inGameQuery = query;
}

// Both lookups are replaced together, so passing null for one of them disables that form of
// RunScriptMaster.
void CMDMGR::SetScriptMasterLookup(SCRIPTMASTERBYNAME byName, SCRIPTMASTERBYID byId)
{
    s_scriptMasterByName = byName;
    s_scriptMasterById = byId;
}

void CMDMGR::SetNativeInterpreterFactory(SCRIPTINTERPRETERFACTORY factory)
{
    s_nativeInterpreterFactory = factory;
}

void CMDMGR::SetFileAccess(CMDFILEEXISTS exists, CMDFILEOPENER open)
{
    s_fileExists = exists;
    s_fileOpener = open;
}

void CMDMGR::SetActorFactory(CMDACTORFACTORY factory)
{
    s_actorFactory = factory;
}

void CMDMGR::SetMasterFactory(CMDMASTERFACTORY factory)
{
    s_masterFactory = factory;
}
