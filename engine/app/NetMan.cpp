// The network manager base and the manager that does nothing.
#include "app/NetMan.h"

#include "command/CmdMgr.h"

NETMAN* g_netMan = nullptr;

KORVAN_CMD_DEFINE(NETMAN, CMDBASE)

CMDINFO NETMAN::_CMD_NETMAN[] = {KORVAN_CMD_END_ROW};
ATTINFO NETMAN::_ATT_NETMAN[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* NetManRoot()
{
    return g_netMan;
}
} // namespace

NETMAN::NETMAN()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_netman, NetManRoot);
    CMDMGR::InitRootNamespaceObject(this, "netman");
}

NETMAN::~NETMAN()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_netman, nullptr);
}

CMDBASE* NETMAN::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* NETMAN::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void NETMAN::Init()
{
    RegisterNetSessionProps();
}

void NETMAN::Step() {}

void NETMAN::PostStep() {}

void NETMAN::Shutdown() {}

void NETMAN::RegisterNetSessionProps() {}

void NETMANEMPTY::Init()
{
    RegisterNetSessionProps();
}

void NETMANEMPTY::Step() {}

void NETMANEMPTY::PostStep() {}

void NETMANEMPTY::Shutdown() {}
