// NETMAN, the network session manager, and NETMANEMPTY, the manager whose operations do nothing (this system
// has no transport). Reached through g_netMan and the root name "netman".
#pragma once

#include "command/CmdBase.h"

class NETMAN : public CMDBASE
{
    KORVAN_CMD_DECLARE(NETMAN, CMDBASE)

public:
    // Takes the root name "netman".
    NETMAN();
    ~NETMAN() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Defines the session properties, then starts the manager.
    virtual void Init();
    virtual void Step();
    virtual void PostStep();
    virtual void Shutdown();
    // The session-property hook of Init; the game defines its properties here.
    virtual void RegisterNetSessionProps();
};

KORVAN_CMD_EXTERN(NETMAN)

class NETMANEMPTY : public NETMAN
{
public:
    void Init() override;
    void Step() override;
    void PostStep() override;
    void Shutdown() override;
};

extern NETMAN* g_netMan;
