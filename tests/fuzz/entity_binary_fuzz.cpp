// The binary entity reader: the input as a ".kbr" file.
#include "FuzzEntities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLoadEntities(data, size, true);
    return 0;
}
