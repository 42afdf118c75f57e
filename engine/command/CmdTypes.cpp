// The command type registry: type names, fathers and tables by id, the name hash, the registration of the
// engine's types and of later ones, the command lookup by name and the common-ancestor query.
#include <cstdint>
#include <cstring>

#include "command/CmdBase.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "command/CmdMgr.h"

// Assigns ids to command types and answers questions about them from parallel tables indexed by
// that id. RegisterCmdTypes hands out the ids in row order, fills the name and attribute tables
// and, by way of CmdInitType, the father and command tables. FindCommand and ComputeCommonParent
// then climb from a type to its father until they reach the none id. Rows given to
// SetEngineCmdTypes only change the static row table, so they must arrive before
// LoadRunnersInformation registers it. A father's row must come before its children's, because the
// father's id is read at the moment the child is registered.
char CMDBASETYPESTRINGS[CMD_MAX_RUNNER_TYPES][CMD_TYPE_NAME_LENGTH];
CMDINFO* _CMD_INDEX[CMD_MAX_RUNNER_TYPES];
ATTINFO* _ATT_INDEX[CMD_MAX_RUNNER_TYPES];
int __CBT_FATHERS[CMD_MAX_RUNNER_TYPES];
// Both the number of registered types and the next free id. Table slots at or above it may hold
// stale data and must not be read.
int g_cmdMaxRunnerTypes = 0;

// Every id variable starts at the same -1 as the none id, so a type that is not registered yet
// looks like no type at all. CmdInitType relies on this to notice a father that comes too late.
int CMDTYPE_NONEId = -1;
#define KORVAN_CMD_DEFINE_ENGINE_ID(TYPE, FATHER) int CMDTYPE_##TYPE##Id = -1;
KORVAN_ENGINE_CMD_TYPES(KORVAN_CMD_DEFINE_ENGINE_ID)
#undef KORVAN_CMD_DEFINE_ENGINE_ID

namespace
{
// The tables of a type whose class publishes nothing (yet).
CMDINFO s_emptyCommands[] = {KORVAN_CMD_END_ROW};
// Stands in for a null attribute table, so that a registered type has a table to walk in
// _ATT_INDEX.
ATTINFO s_emptyAttributes[] = {KORVAN_ATT_END_ROW};

// In id order. A class built above this layer gives its own row (CMDMGR::SetEngineCmdTypes); until then its
// type has the empty tables.
CMDTYPEROW s_engineTypes[] = {
    KORVAN_CMD_ROW(CMDBASE, NONE),
    KORVAN_CMD_ROW_EMPTY(KERNELCOMMANDS, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(VALUEMANAGER, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(NETMAN, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(RENDERER, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(RENDERPASS, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(VIDEOPLAYER, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(GAME, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(SCENE, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(GUI, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(GUICONTROL, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(GUICLICKABLE, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIPROGRESSBAR, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIGROUP, GUICLICKABLE),
    KORVAN_CMD_ROW_EMPTY(GUIACTOR, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIRESOURCE, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIBUTTON, GUICLICKABLE),
    KORVAN_CMD_ROW_EMPTY(GUIEDITBOX, GUICLICKABLE),
    KORVAN_CMD_ROW_EMPTY(GUISCROLLBAR, GUICLICKABLE),
    KORVAN_CMD_ROW_EMPTY(GUILABEL, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIPICTURE, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIRICHTEXT, GUICONTROL),
    KORVAN_CMD_ROW_EMPTY(GUIMESSAGESYSTEM, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(RESOURCES, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(RESOURCE, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(RESOURCEMASTER, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(GUICONTROLMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUICLICKABLEMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(ATTACHABLEMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(PHYSICMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(SCRIPTSMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(RENDERTOTEXTUREMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(SHADERMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(TEXTUREMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(TEXTMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(CURVEMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(ANIMATEDMODELMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(ANIMATEDMODELRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(POLYTRAILMASTER, CURVEMASTER),
    KORVAN_CMD_ROW_EMPTY(TESLAMASTER, CURVEMASTER),
    KORVAN_CMD_ROW_EMPTY(PARTICLEEMITTERMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(PARTICLEEMITTERRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(EMITTERMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(CPRIMITIVE3MASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(FXMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(SCRIPTEDFXMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(SOUNDMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(SOUNDRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(SOUNDFXMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(BONEDMODELMASTER, ANIMATEDMODELMASTER),
    KORVAN_CMD_ROW_EMPTY(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE),
    KORVAN_CMD_ROW_EMPTY(DECALMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(DECALRESOURCE, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(FLASHMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(FLASHRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(VIDEOMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(MESHDECALMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIPROGRESSBARMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIGROUPMASTER, GUICLICKABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIACTORMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIRESOURCEMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIBUTTONMASTER, GUICLICKABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIEDITBOXMASTER, GUICLICKABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUISCROLLBARMASTER, GUICLICKABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(GUILABELMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIPICTUREMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIRICHTEXTMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(GUIMESSAGEMASTER, GUICONTROLMASTER),
    KORVAN_CMD_ROW_EMPTY(LIGHTMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(LIGHTRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(PATHMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(PATHREPOSITORYMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(ACTORRESOURCESMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(RENDERPRIMITIVERESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(RenderVertexModelMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(RenderVertexModelRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(COLLISIONMESHMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW_EMPTY(COLLISIONMESHRESOURCE, RESOURCE),
    KORVAN_CMD_ROW_EMPTY(UNISTRINGSMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(CURSORMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW_EMPTY(ACTOR, CMDBASE),
    KORVAN_CMD_ROW_EMPTY(CAMERA, ACTOR),
    KORVAN_CMD_ROW_EMPTY(SPAWNER, ACTOR),
    KORVAN_CMD_ROW_EMPTY(TRIGGER, ACTOR),
    KORVAN_CMD_ROW_EMPTY(PHYSICWORLD, ACTOR),
    KORVAN_CMD_ROW_EMPTY(PHYSICFIELD, ACTOR),
    KORVAN_CMD_ROW_EMPTY(GRAPHACTOR, ACTOR),
};
// LoadRunnersInformation passes CMD_ENGINE_TYPE_COUNT as the row count, so a missing row would
// make it read past the table and an extra one would go unregistered.
static_assert(sizeof(s_engineTypes) / sizeof(s_engineTypes[0]) == CMD_ENGINE_TYPE_COUNT);

// The lower bound turns away the none id (-1), which is how the climbs through the fathers come to
// an end.
bool IsRegistered(int type)
{
    return type >= 0 && type < g_cmdMaxRunnerTypes && type < CMD_MAX_RUNNER_TYPES;
}
} // namespace

// Case is ignored and characters past CMD_NAME_COMPARE_LENGTH do not count, so two long names that
// differ only in their tails are equal here.
bool CmdNamesEqual(const char* a, const char* b)
{
    return strnicmp(a, b, CMD_NAME_COMPARE_LENGTH) == 0;
}

// Each character is added and the sum doubled, with upper case folded to lower. "ab" gives (0 +
// 97) * 2 = 194, then (194 + 98) * 2 = 584, and "AB" gives the same. Different names can collide:
// "ad" and "bb" both give 588, so a match must be confirmed by comparing the names.
unsigned int QuickCmdHash(const char* name)
{
    unsigned int hash = 0;
    if (!name)
        return 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    {
        // Bytes from 128 up count as negative numbers, for instance 233 as -23, and skip the case
        // folding. The cast to unsigned makes the addition wrap instead of overflowing a signed
        // int.
        int c = *p < 128 ? LowerChar(*p) : static_cast<int>(*p) - 256;
        hash = (hash + static_cast<unsigned int>(c)) << 1;
    }
    return hash;
}

// Writes the hashes into the caller's table itself, up to the first row with a null name. It must
// run before FindCommand searches the table, since rows are matched by hash first. A null table is
// left alone.
void CalculateHash(CMDINFO* table)
{
    for (CMDINFO* row = table; row && row->m_name; ++row)
        row->m_hash = QuickCmdHash(row->m_name);
}

void CalculateHash(ATTINFO* table)
{
    for (ATTINFO* row = table; row && row->m_name; ++row)
        row->m_hash = QuickCmdHash(row->m_name);
}

// An unregistered id answers the none id, so a loop that climbs with this function ends there
// instead of reading outside the table.
int CmdFatherOf(int type)
{
    return IsRegistered(type) ? __CBT_FATHERS[type] : CMDTYPE_NONEId;
}

// Returns "" rather than null for an unregistered id, so the result can go straight into a log
// format or a std::string.
const char* CmdNameOf(int type)
{
    return IsRegistered(type) ? CMDBASETYPESTRINGS[type] : "";
}

void CmdInitType(int id, int fatherId, const char* name, const char* fatherName, CMDINFO* commands)
{
    // An id variable that was not set by RegisterCmdTypes is still -1 and ends here, before it can
    // index the tables.
    if (id < 0 || id >= CMD_MAX_RUNNER_TYPES)
    {
        LOG::e("CMD_init> ERROR: type %s has no registered id", name);
        return;
    }
    __CBT_FATHERS[id] = fatherId;
    LOG::d("CMDTYPE_%s#Id=%d", name, id);
    LOG::d("_cbt_fathers[%s]=%s", name, fatherName);
    // A father without an id yet has the same value as NONE, so the father's name tells a true
    // root from a wrong row order. The type is still entered, but its climb stops at itself.
    if (fatherId == CMDTYPE_NONEId && std::strcmp(fatherName, "NONE") != 0)
        LOG::e("%s> father type of %s should be defined before (or is incorrectly defined)!", "CMD_init",
               name);
    // The pointer is stored, not the rows, so the table must stay alive as long as commands can be
    // looked up.
    _CMD_INDEX[id] = commands;
    LOG::d("_cmd_index[%s]=%d", name, static_cast<int>(reinterpret_cast<std::intptr_t>(commands)));
    CalculateHash(commands);
}

// Appends rows to the registry. Each row gets the next free id, written back through m_id, so
// later rows in the same call can already name it as their father.
void RegisterCmdTypes(const CMDTYPEROW* rows, int count, const char* caller)
{
    for (int i = 0; i < count; ++i)
    {
        const CMDTYPEROW& row = rows[i];
        if (g_cmdMaxRunnerTypes >= CMD_MAX_RUNNER_TYPES)
        {
            LOG::e("%s> ERROR: command type %s refused, the registry holds at most %d types", caller,
                   row.m_name, CMD_MAX_RUNNER_TYPES);
            // Goes on instead of leaving the loop, so that each refused type is logged by name.
            // The id variable of a refused row is not touched.
            continue;
        }
        int id = g_cmdMaxRunnerTypes;
        std::strncpy(CMDBASETYPESTRINGS[id], row.m_name, CMD_TYPE_NAME_LENGTH - 1);
        // strncpy writes no terminator when the name fills the field, so the last byte is set by
        // hand and a longer name is cut.
        CMDBASETYPESTRINGS[id][CMD_TYPE_NAME_LENGTH - 1] = 0;
        *row.m_id = id;
        _ATT_INDEX[id] = row.m_attributes ? row.m_attributes : s_emptyAttributes;
        // Raised before m_init runs, so the new type already counts as registered during that
        // call.
        ++g_cmdMaxRunnerTypes;
        CalculateHash(_ATT_INDEX[id]);
        if (row.m_init)
            row.m_init();
        else
            CmdInitType(id, *row.m_fatherId, row.m_name, row.m_fatherName, s_emptyCommands);
    }
    if (g_cmdMaxRunnerTypes >= CMD_MAX_RUNNER_TYPES)
        LOG::e(
            "ERROR!! LoadRunnersInformation>FATAL ERROR, max number of supported command runners exceeded");
}

// Rows are matched by the address of their id variable, because the ids themselves may all still
// be -1 at this point. The engine row keeps its name, father and position, so the numbering does
// not change.
void CMDMGR::SetEngineCmdTypes(const CMDTYPEROW* rows, int count)
{
    for (int i = 0; i < count; ++i)
    {
        CMDTYPEROW* engineRow = nullptr;
        for (CMDTYPEROW& row : s_engineTypes)
            if (row.m_id == rows[i].m_id)
                engineRow = &row;
        if (!engineRow)
        {
            LOG::e("SetEngineCmdTypes> %s is not one of the engine's types", rows[i].m_name);
            continue;
        }
        // The attributes are taken only together with an init function. A row without one puts the
        // type back to its empty tables.
        engineRow->m_attributes = rows[i].m_init ? rows[i].m_attributes : nullptr;
        engineRow->m_init = rows[i].m_init;
    }
}

// Feeds SetEngineCmdTypes one row at a time with a null init, which resets that type. The running
// registry keeps its old tables until the engine types are registered again.
void CMDMGR::WithdrawEngineCmdTypes(const CMDTYPEROW* rows, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const CMDTYPEROW empty{rows[i].m_name, rows[i].m_id, nullptr, nullptr, nullptr, rows[i].m_fatherName};
        SetEngineCmdTypes(&empty, 1);
    }
}

void LoadRunnersInformation()
{
    if (g_cmdMgr && CMDMGR::s_nativeInterpreterFactory)
    {
        SCRIPTINTERPRETER* native = CMDMGR::s_nativeInterpreterFactory();
        // A refused interpreter is deleted here; an accepted one is left with the manager.
        if (native && !g_cmdMgr->RegisterScriptInterpreter(native->GetType(), native))
            delete native;
    }
    // Numbering starts again from 0, so CMDBASE gets id 0 and KERNELCOMMANDS id 1 on each load.
    // Types added by other callers lose their slots and have to be registered again afterwards.
    g_cmdMaxRunnerTypes = 0;
    RegisterCmdTypes(s_engineTypes, CMD_ENGINE_TYPE_COUNT, "LoadRunnersInformation");
}

// Searches the type's own table first and then its fathers', so a child's command hides one of the
// same name further up. wordCount includes the command word itself: 3 words mean 2 arguments.
CMDINFO* FindCommand(const char* name, int type, int wordCount)
{
    if (!name)
        return nullptr;
    unsigned int hash = QuickCmdHash(name);
    int arguments = wordCount - 1;
    for (int t = type; IsRegistered(t); t = __CBT_FATHERS[t])
    {
        for (CMDINFO* row = _CMD_INDEX[t]; row && row->m_name; ++row)
        {
            // The hash rules out most rows cheaply; the name comparison settles collisions.
            if (row->m_hash != hash || !CmdNamesEqual(row->m_name, name))
                continue;
            // The first row with the right name decides. A wrong argument count ends the search,
            // so a command cannot be overloaded by its number of arguments across father types.
            if (arguments < row->m_minArguments)
            {
                LOG::e("Too few parameters: '%s'", name);
                return nullptr;
            }
            if (arguments > row->m_maxArguments)
            {
                LOG::e("Too many parameters: '%s'", name);
                return nullptr;
            }
            return row;
        }
    }
    return nullptr;
}

namespace
{
// Walks from `from` up its fathers, stopping before the scripting root's type; true when `target` is met.
bool WalkChain(int from, int target, int* chain, int& length)
{
    length = 0;
    // The length limit keeps the walk inside the caller's array and ends it even if the fathers
    // form a loop.
    for (int t = from; t != CMDTYPE_NONEId && t != CMDTYPE_KERNELCOMMANDSId && length < CMD_MAX_RUNNER_TYPES;
         t = CmdFatherOf(t))
    {
        if (t == target)
            return true;
        chain[length++] = t;
    }
    return false;
}
} // namespace

// Equal types answer themselves, and if one type is an ancestor of the other, that one is the
// answer. KERNELCOMMANDS is cut from the chains, so asking about it gives the none id, even
// against itself.
int CMDBASE::ComputeCommonParent(int a, int b)
{
    int chainA[CMD_MAX_RUNNER_TYPES];
    int chainB[CMD_MAX_RUNNER_TYPES];
    int lengthA = 0;
    int lengthB = 0;
    if (WalkChain(a, b, chainA, lengthA))
        return b;
    if (WalkChain(b, a, chainB, lengthB))
        return a;
    int answer = CMDTYPE_NONEId;
    // Both chains run from the type up to the root, so they are compared from the back. GUIBUTTON
    // and GUILABEL share CMDBASE, then GUICONTROL, and part at GUICLICKABLE against GUILABEL,
    // which leaves GUICONTROL as the nearest common father.
    while (lengthA > 0 && lengthB > 0 && chainA[lengthA - 1] == chainB[lengthB - 1])
    {
        answer = chainA[lengthA - 1];
        --lengthA;
        --lengthB;
    }
    return answer;
}
