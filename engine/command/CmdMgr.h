// The command manager: the script interpreter slots, running scripts and expressions, the four queues of
// delayed scripts and suspended coroutines, the attribute interpolations, the root namespace objects and the
// lookup of handles of the root namespace and custom kinds. Reached through g_cmdMgr.
#pragma once

#include <cstdint>

#include "command/CmdBase.h"
#include "command/PluginFuncList.h"
#include "command/ScriptResult.h"
#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"
#include "scripting/ScriptInterpreter.h"

class INTERPOLATIONMANAGER;

// One queued item: a script to run later (m_script set) or a suspended coroutine (m_coroutine set).
class DELAYEDSCRIPT
{
    KORVAN_HEAP_ROOT(DELAYEDSCRIPT)

public:
    SCRIPTBASE<>* m_script = nullptr;
    // Absolute moment on the queue's clock: seconds, or a frame number as a float.
    float m_due = 0.0f;
    SAFEID m_context;
    DELAYEDSCRIPT* m_next = nullptr;
    // A match existed and was playing when the entry was made.
    bool m_inGame = false;
    void* m_coroutine = nullptr;
    // The interpreter that yielded; script entries use the type of their holder.
    unsigned int m_interpreterType = 0;
    // Ran or cancelled: never runs again, freed by the next sweep.
    bool m_done = false;
};

typedef CMDBASE* (*ROOTNAMESPACEGETTER)();
// The object a handle of one kind names, or null: provided by the subsystem whose registry holds an engine
// kind, registered for a custom kind.
typedef CMDBASE* (*SAFEIDRESOLVER)(SAFEID id);
typedef SAFEIDRESOLVER CUSTOMSAFEIDMANAGER;

// The engine's root namespace rows, in the order RegisterRootNamespaceObjects registers them.
#define KORVAN_ENGINE_ROOT_ROWS(X)                                                                           \
    X(scene)                                                                                                 \
    X(game)                                                                                                  \
    X(var)                                                                                                   \
    X(camera)                                                                                                \
    X(renderer)                                                                                              \
    X(resources)                                                                                             \
    X(trigger)                                                                                               \
    X(netman)                                                                                                \
    X(gui)                                                                                                   \
    X(guiscreen)                                                                                             \
    X(guimessage)

enum ENGINEROOTROW
{
#define KORVAN_ENGINE_ROOT_ROW_ENUM(NAME) ENGINEROOT_##NAME,
    KORVAN_ENGINE_ROOT_ROWS(KORVAN_ENGINE_ROOT_ROW_ENUM)
#undef KORVAN_ENGINE_ROOT_ROW_ENUM
        ENGINEROOT_COUNT
};

// The clocks the delayed queues wait on and the game step of the frame; all 0 while no clock source is set.
struct CMDCLOCKS
{
    float m_gameTime = 0.0f;
    float m_realTime = 0.0f;
    int m_gameFrames = 0;
    int m_realFrames = 0;
    float m_gameStep = 0.0f;
};
typedef CMDCLOCKS (*CMDCLOCKSOURCE)();
// Whether a match exists and is playing.
typedef bool (*CMDINGAMEQUERY)();
// The script holder of a script master, by name or by handle; null when there is no such master.
typedef SCRIPTBASE<>* (*SCRIPTMASTERBYNAME)(const char* name);
typedef SCRIPTBASE<>* (*SCRIPTMASTERBYID)(const SAFEID& id);
// Makes the native interpreter that the engine's type registration puts in slot 0.
typedef SCRIPTINTERPRETER* (*SCRIPTINTERPRETERFACTORY)();

// A whole file read for the entity readers; the reader deletes it when done.
class CMDFILE
{
public:
    virtual ~CMDFILE() = default;
    virtual char* GetFileInBuffer() = 0;
    virtual uint32_t GetFileSize() = 0;
};
typedef bool (*CMDFILEEXISTS)(const char* path);
// The file at that path opened and read whole; null when it cannot be opened.
typedef CMDFILE* (*CMDFILEOPENER)(const char* path);
// A new actor of that command type in the scene, named; null when it cannot be made.
typedef CMDBASE* (*CMDACTORFACTORY)(int type, const char* name);
// What the resource root answers when asked for a new master of a manager kind ("SHADER").
enum CMDMASTERANSWER
{
    CMDMASTER_NO_MANAGER,
    // The manager holds a master of that name already: nothing is made.
    CMDMASTER_EXISTS,
    // The manager's new master, or null when it could not make one.
    CMDMASTER_MADE
};
typedef CMDMASTERANSWER (*CMDMASTERFACTORY)(const char* kind, const char* name, CMDBASE** master);

struct ROOTNAMESPACEOBJECT
{
    char m_name[51];
    ROOTNAMESPACEGETTER m_getter;
};

class CMDMGR
{
public:
    static constexpr unsigned int INTERPRETER_SLOTS = 4;
    static constexpr int ROOT_NAMESPACE_OBJECTS_MAX = 32;
    static constexpr int ROOT_NAMESPACE_NAME_LENGTH = 50;
    static constexpr int CUSTOM_SAFEID_TYPES_MAX = 10;

    enum QUEUE
    {
        QUEUE_GAME_TIME = 0,
        QUEUE_REAL_TIME = 1,
        QUEUE_GAME_FRAMES = 2,
        QUEUE_REAL_FRAMES = 3,
        QUEUE_COUNT = 4
    };

    // Puts the registration of the engine's types at the head of g_FUNCLIST_CmdLoadRunners.
    CMDMGR();
    virtual ~CMDMGR();
    CMDMGR(const CMDMGR&) = delete;
    CMDMGR& operator=(const CMDMGR&) = delete;

    // Runs the CmdLoadRunners hooks from head to tail, then Init of every registered interpreter in slot
    // order.
    void Init();

    // Interpreters. The manager owns a registered interpreter; an occupied slot keeps the first one.
    bool RegisterScriptInterpreter(unsigned int type, SCRIPTINTERPRETER* interpreter);
    const char* GetInterpreterName(unsigned int type);
    SCRIPTINTERPRETER* GetScriptInterpreter(const char* name);
    static void SetScriptInterpreterDefault(unsigned int type);

    // Running scripts; the type is the interpreter slot.
    bool Run(const char* text, const SAFEID& context, unsigned int type);
    SRESULT EvaluateCommand(const char* text, const SAFEID& context, unsigned int type);
    bool RunScript(SCRIPTBASE<>* script, const SAFEID& context);
    bool RunScriptMaster(const char* name, const SAFEID& context);
    bool RunScriptMaster(const SAFEID& master, const SAFEID& context);

    // Delays. The due value is absolute on the chosen clock; a scheduled holder is owned by its entry.
    void ScheduleScriptAtTime(SCRIPTBASE<>* script, float due, bool realTime, const SAFEID& context);
    void ScheduleScriptAtFrame(SCRIPTBASE<>* script, int due, bool realFrames, const SAFEID& context);
    bool YieldScriptForTime(float due, bool realTime, const SAFEID& context, unsigned int type);
    bool YieldScriptForFrames(int due, bool realFrames, const SAFEID& context, unsigned int type);
    // Inserts in due order, after the entries already queued with the same due value.
    void EnQueueDelayedScript(DELAYEDSCRIPT* entry, DELAYEDSCRIPT** head);
    // Marks entries done (cancelling waiting coroutines): all of them, only those made in game, and/or only
    // those of a valid context. They are freed by the next Step.
    void CleanAllCommands(bool onlyInGame, const SAFEID& context);

    // Runs the due entries of the four queues, steps the interpolations by the game step, frees done entries.
    void Step();

    // Root namespace objects.
    static void RegisterRootNamespaceObjects();
    static void RegisterRootNamespaceObject(const char* name, ROOTNAMESPACEGETTER getter);
    static void InitRootNamespaceObject(CMDBASE* object, const char* name);
    static CMDBASE* GetRootNamespaceObject(const char* name);
    static CMDBASE* GetRootNamespaceObject(SAFEID id);
    CMDBASE* GetCustomObject(SAFEID id);

    // What the subsystems above this one provide. Each subsystem sets its part when it is created and sets it
    // back to null when it is destroyed; whatever is not provided gives the neutral result (no object, clocks
    // at 0, not in game, no script master). All class-level: usable before the manager exists.
    // Resolver of an engine handle kind (types 1 to 16; 17 and above are the manager's own).
    static void SetSafeIdResolver(int type, SAFEIDRESOLVER resolver);
    static CMDBASE* ResolveSafeId(SAFEID id);
    // Getter behind one of the engine's root rows; the row keeps its place whenever it is provided.
    static void SetEngineRootGetter(ENGINEROOTROW row, ROOTNAMESPACEGETTER getter);
    static CMDBASE* GetEngineRoot(ENGINEROOTROW row);
    static void SetClockSource(CMDCLOCKSOURCE source);
    static void SetInGameQuery(CMDINGAMEQUERY query);
    static void SetScriptMasterLookup(SCRIPTMASTERBYNAME byName, SCRIPTMASTERBYID byId);
    // The tables of engine types whose classes are built above this layer, given before Init (the
    // interpreters copy the registry in their Init): each row's attribute table and CMD_init replace those of
    // the engine row with the same id global; a row without CMD_init puts back the empty tables.
    static void SetEngineCmdTypes(const CMDTYPEROW* rows, int count);
    // Puts back the empty tables of those types.
    static void WithdrawEngineCmdTypes(const CMDTYPEROW* rows, int count);
    static void SetNativeInterpreterFactory(SCRIPTINTERPRETERFACTORY factory);
    // What the entity readers read files with and create objects through.
    static void SetFileAccess(CMDFILEEXISTS exists, CMDFILEOPENER open);
    static void SetActorFactory(CMDACTORFACTORY factory);
    static void SetMasterFactory(CMDMASTERFACTORY factory);

    SCRIPTINTERPRETER* m_interpreters[INTERPRETER_SLOTS];
    DELAYEDSCRIPT* m_queues[QUEUE_COUNT];
    INTERPOLATIONMANAGER* m_interpolationManager;

    static ROOTNAMESPACEOBJECT s_rootNamespaceObjects[ROOT_NAMESPACE_OBJECTS_MAX];
    static int s_rootNamespaceObjectCount;
    static CUSTOMSAFEIDMANAGER m_customSafeIdManagers[CUSTOM_SAFEID_TYPES_MAX];
    static int m_customSafeIdTypeCount;
    static SAFEIDRESOLVER s_safeIdResolvers[SAFEIDTYPE_SCRIPTINGROOT];
    static ROOTNAMESPACEGETTER s_engineRootGetters[ENGINEROOT_COUNT];
    static CMDCLOCKSOURCE s_clockSource;
    static CMDINGAMEQUERY s_inGameQuery;
    static SCRIPTMASTERBYNAME s_scriptMasterByName;
    static SCRIPTMASTERBYID s_scriptMasterById;
    static SCRIPTINTERPRETERFACTORY s_nativeInterpreterFactory;
    static CMDFILEEXISTS s_fileExists;
    static CMDFILEOPENER s_fileOpener;
    static CMDACTORFACTORY s_actorFactory;
    static CMDMASTERFACTORY s_masterFactory;

private:
    SCRIPTINTERPRETER* InterpreterFor(unsigned int type);
    DELAYEDSCRIPT* NewEntry(float due, const SAFEID& context);
    // A script to run, or the calling script of that interpreter suspended, until `due` on the queue's clock.
    void QueueScript(SCRIPTBASE<>* script, float due, QUEUE queue, const SAFEID& context);
    bool QueueYield(float due, QUEUE queue, const SAFEID& context, unsigned int type);
};

CMDMGR* CMDMGRCreate();
extern CMDMGR* (*CMDMGRCreator)();
extern CMDMGR* g_cmdMgr;

// The value of a text evaluated by g_cmdMgr in the context and language; the empty value while there is no
// manager.
SRESULT EvaluateExpression(const char* text, const SAFEID& context, unsigned int type);
// The name of the interpreter in that slot of g_cmdMgr; "" for an empty slot or while there is no manager.
const char* InterpreterName(unsigned int type);
