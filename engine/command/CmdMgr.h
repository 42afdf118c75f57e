// The command manager: the script interpreter slots, running scripts and expressions, the four queues of
// delayed scripts and suspended coroutines, the attribute interpolations, the root namespace objects and the
// lookup of handles of the root namespace and custom kinds. Reached through g_cmdMgr.
#pragma once

#include "app/PluginFuncList.h"
#include "command/CmdBase.h"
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
typedef CMDBASE* (*CUSTOMSAFEIDMANAGER)(SAFEID id);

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

    SCRIPTINTERPRETER* m_interpreters[INTERPRETER_SLOTS];
    DELAYEDSCRIPT* m_queues[QUEUE_COUNT];
    INTERPOLATIONMANAGER* m_interpolationManager;

    static ROOTNAMESPACEOBJECT s_rootNamespaceObjects[ROOT_NAMESPACE_OBJECTS_MAX];
    static int s_rootNamespaceObjectCount;
    static CUSTOMSAFEIDMANAGER m_customSafeIdManagers[CUSTOM_SAFEID_TYPES_MAX];
    static int m_customSafeIdTypeCount;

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

// Getters of the engine's root namespace rows.
CMDBASE* __GetRootNamespaceObject_scene();
CMDBASE* __GetRootNamespaceObject_game();
CMDBASE* __GetRootNamespaceObject_var();
CMDBASE* __GetRootNamespaceObject_camera();
CMDBASE* __GetRootNamespaceObject_renderer();
CMDBASE* __GetRootNamespaceObject_resources();
CMDBASE* __GetRootNamespaceObject_trigger();
CMDBASE* __GetRootNamespaceObject_netman();
CMDBASE* __GetRootNamespaceObject_gui();
CMDBASE* __GetRootNamespaceObject_guiscreen();
CMDBASE* __GetRootNamespaceObject_guimessage();
