// The disc Home Button Menu's factory.
#include "app/HomeMenuWiiDisc.h"

HOMEMENUWIIBASE* HOMEMENUWIIDISCCreate()
{
    return new HOMEMENUWIIDISC();
}
