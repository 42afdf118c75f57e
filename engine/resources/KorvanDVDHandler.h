// The disc plug-in: installs the disc file handler and the disc Home Button Menu class.
#pragma once

void KorvanDVDHandlerInit(void* instance);
void KorvanDVDHandlerDestroy();
