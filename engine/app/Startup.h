// STARTUP, the boot-screen sequence: while it shows, the resource managers load their default masters one
// manager per frame; it is ready once every manager is loaded. Made through STARTUPCreator.
#pragma once

#include "foundation/HeapManager.h"

class STARTUP
{
    KORVAN_HEAP_ROOT(STARTUP)

public:
    STARTUP() = default;
    virtual ~STARTUP() = default;

    virtual void Init();
    // One frame of the sequence with its time step and the application time; true once it has finished.
    virtual bool IsStartupReady(float dt, float now);
    virtual void ShowLoadingScreen();
    // Loads the next manager; true once all are loaded.
    virtual bool LoadManagers();
    virtual void HideLoadingScreen();

    int m_frames = 0;
};

STARTUP* STARTUPCreate();
extern STARTUP* (*STARTUPCreator)();
