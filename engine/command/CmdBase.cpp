// CMDBASE, the root of every scriptable object: naming, its own commands, dotted path resolution, objects
// from handles and the naming of copies.
#include <cstdio>
#include <cstring>

#include "command/CmdBase.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"

CMDBASE* g_scriptingRootObject = nullptr;

KORVAN_CMD_DEFINE_ABSTRACT(CMDBASE, NONE)

CMDINFO CMDBASE::_CMD_CMDBASE[] = {
    CmdRow("Set", 2, CMD_UNLIMITED_ARGUMENTS, &CMDBASE::SetAttribute),
    CmdRow("SetEval", 2, 3, &CMDBASE::SetAttributeEval),
    CmdRow("SetIndirect", 2, 3, &CMDBASE::SetAttributeIndirect),
    CmdRow("RunScript", 1, 1, &CMDBASE::RunScript),
    CmdRow("CleanMyDelays", 0, 0, &CMDBASE::CleanMyDelays),
    CmdRow("InterpolateAtt", 4, 5, &CMDBASE::InterpolateAtt),
    KORVAN_CMD_END_ROW,
};

ATTINFO CMDBASE::_ATT_CMDBASE[] = {
    AttRow<ATTTYPE_STRING>("Name", &CMDBASE::GetName, &CMDBASE::SetName),
    KORVAN_ATT_END_ROW,
};

namespace
{
constexpr int PATH_BUFFER_SIZE = 512;
constexpr int SEGMENT_LENGTH_WITH_REST = 127;

// The first '.' of the path that does not follow a '#', or null.
const char* FindUnescapedDot(const char* path)
{
    for (const char* p = path; *p; ++p)
    {
        if (*p == '.' && (p == path || p[-1] != '#'))
            return p;
    }
    return nullptr;
}
} // namespace

CMDBASE::CMDBASE() = default;

CMDBASE::~CMDBASE()
{
    m_registryKey.Clear();
    m_name.Clear();
}

void CMDBASE::SetName(const CONSTANTSTRING<char>& name)
{
    m_name = name;
}

int CMDBASE::GetCmdTypeToSave()
{
    return GetCmdType();
}

void CMDBASE::FindObjectDependencies(int, std::map<CMDBASE*, ENTITYDATA*>*, std::set<std::string>*) {}

bool CMDBASE::DoCloneAttributes(CMDBASE*)
{
    return true;
}

void CMDBASE::OnCreate() {}

int CMDBASE::GetObjectVersion()
{
    return 0;
}

CMDBASE* CMDBASE::FindObject(const char* path, SAFEID context)
{
    if (!path)
        return nullptr;
    const char* dot = FindUnescapedDot(path);
    size_t segmentLength = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    const char* rest = dot ? dot + 1 : nullptr;

    bool escaped = false;
    for (size_t i = 0; i + 1 < segmentLength; ++i)
        escaped = escaped || (path[i] == '#' && path[i + 1] == '.');
    // A segment followed by more of the path is cut to 127 characters; a whole escaped path must fit the
    // buffer.
    const size_t limit = rest ? SEGMENT_LENGTH_WITH_REST : PATH_BUFFER_SIZE - 1;
    char segment[PATH_BUFFER_SIZE];
    const char* name = path;
    if (escaped || rest)
    {
        size_t length = 0;
        for (size_t i = 0; i < segmentLength; ++i)
        {
            if (escaped && path[i] == '#')
                continue;
            if (length == limit)
            {
                if (rest)
                    break;
                LOG::e("CMDBASE::FindObject> ERROR: path segment too long: %.64s", path);
                return nullptr;
            }
            segment[length++] = path[i];
        }
        segment[length] = 0;
        name = segment;
    }

    CMDBASE* found;
    if (stricmp(name, "parent") == 0)
        found = GetCmdParent();
    else if (stricmp(name, "my") == 0)
        found = GetObject(context);
    else
        found = FindObjectInMyContext(name);
    if (!found || !rest)
        return found;
    return found->FindObject(rest, context);
}

CMDBASE* CMDBASE::GetObject(SAFEID id)
{
    // The registries' kinds (actors, GUI controls, resource copies and masters, render passes) are resolved
    // by what their subsystems provide; the rest of the kinds are the command manager's own.
    switch (id.GetType())
    {
    case SAFEIDTYPE_SCRIPTINGROOT:
        return g_scriptingRootObject;
    case SAFEIDTYPE_NAMESPACEROOT:
        return CMDMGR::GetRootNamespaceObject(id);
    default:
        if (id.GetType() >= SAFEIDTYPE_CUSTOM)
            return g_cmdMgr ? g_cmdMgr->GetCustomObject(id) : nullptr;
        return CMDMGR::ResolveSafeId(id);
    }
}

void CMDBASE::CloneAttributes(CMDBASE* copy, const char* baseName, int)
{
    if (!copy)
        return;
    if (baseName)
    {
        char name[PATH_BUFFER_SIZE];
        CMDBASE* parent = GetCmdParent();
        for (int n = 1;; ++n)
        {
            std::snprintf(name, sizeof(name), "%s_%03d", baseName, n);
            if (!parent || !parent->FindObjectInMyContext(name))
                break;
        }
        CONSTANTSTRING<char> copyName;
        copyName = name;
        copy->SetName(copyName);
    }
    copy->DoCloneAttributes(this);
}
