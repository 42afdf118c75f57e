// The disc plug-in's initialisation and shut-down.
#include "resources/KorvanDVDHandler.h"

#include "app/HomeMenuWiiDisc.h"
#include "resources/FileHandlerWiiDVD.h"

// Points two creator hooks at the disc classes, so it must run before either hook is called.
void KorvanDVDHandlerInit(void*)
{
    FILEHANDLERWIICreator = FILEHANDLERWIIDVDCreate;
    HOMEMENUWIIBASECreator = HOMEMENUWIIDISCCreate;
}

void KorvanDVDHandlerDestroy() {}
