// The XML entity reader: the input as a ".kxr" file.
#include "FuzzEntities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLoadEntities(data, size, false);
    return 0;
}
