// The content manager of a system without additional content.
#include "resources/ContentManager.h"

// Stands in for additional content with fixed answers: counts and codes are 0, lookups find
// nothing and the manager is never busy. Creation goes through a function pointer, so another
// manager can be installed.
CONTENTMANAGER* g_contentManager = nullptr;

CONTENTMANAGER* CONTENTMANAGERCreate()
{
    return new CONTENTMANAGER();
}

CONTENTMANAGER* (*CONTENTMANAGERCreator)() = CONTENTMANAGERCreate;

CMDBASE* CONTENTMANAGER::GetCmdParent()
{
    // The instance held in the global is therefore its own parent.
    return g_contentManager;
}

CMDBASE* CONTENTMANAGER::FindObjectInMyContext(const char*)
{
    return nullptr;
}

int CONTENTMANAGER::ReSet()
{
    return 0;
}

int CONTENTMANAGER::CheckAdditionalContent(CONTENT_INFO&, CONTENTCALLBACK)
{
    return 0;
}

int CONTENTMANAGER::LoadContent(CONTENT_INFO*, const char*, CONTENTCALLBACK)
{
    return 0;
}

int CONTENTMANAGER::UnloadContent(CONTENT_INFO*)
{
    return 0;
}

void CONTENTMANAGER::Step() {}

void CONTENTMANAGER::UnloadLostContentMasters() {}

// True because having nothing to load counts as success.
bool CONTENTMANAGER::LoadExpansionMasters()
{
    return true;
}

void CONTENTMANAGER::UnloadLostContents() {}

bool CONTENTMANAGER::IsBusy()
{
    return false;
}
