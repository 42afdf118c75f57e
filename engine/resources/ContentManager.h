// CONTENTMANAGER: the manager of additional content (packs of resources beyond the disc), made first by the
// kernel and stepped last in each frame; reached through g_contentManager. This system runs with the disc's
// content only: every operation answers that there is nothing to check, load or unload.
#pragma once

#include "command/CmdBase.h"

// One additional content; no field is read here.
struct CONTENT_INFO
{
    int m_id = 0;
};

typedef void (*CONTENTCALLBACK)(bool success);

class CONTENTMANAGER : public CMDBASE
{
    KORVAN_HEAP_CHILD(CONTENTMANAGER, CMDBASE)

public:
    CONTENTMANAGER() = default;
    ~CONTENTMANAGER() override = default;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    virtual int ReSet();
    // 0: no additional content; the callback is not called.
    virtual int CheckAdditionalContent(CONTENT_INFO& info, CONTENTCALLBACK callback);
    virtual int LoadContent(CONTENT_INFO* info, const char* name, CONTENTCALLBACK callback);
    virtual int UnloadContent(CONTENT_INFO* info);
    virtual void Step();
    virtual void UnloadLostContentMasters();
    virtual bool LoadExpansionMasters();
    virtual void UnloadLostContents();
    virtual bool IsBusy();
};

CONTENTMANAGER* CONTENTMANAGERCreate();
extern CONTENTMANAGER* (*CONTENTMANAGERCreator)();
extern CONTENTMANAGER* g_contentManager;
