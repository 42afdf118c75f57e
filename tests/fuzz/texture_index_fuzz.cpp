// The texture index: the input read as "textures.idx" by a texture manager with three masters, whose palette
// shares are then taken and given back.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "materials/Texture.h"
#include "resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartCommands();
    g_resources = new RESOURCES;
    CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
    for (const char* name : {"a", "b", "c"})
        g_TEXTUREManager->AddMaster(name);
    g_TEXTUREManager->ReadTextureIndex(data, static_cast<uint32_t>(size));
    for (long number = -1; number <= static_cast<long>(g_TEXTUREManager->GetPaletteTable().size()); ++number)
    {
        g_TEXTUREManager->GetTPL(number);
        g_TEXTUREManager->DestroyTextureFromTPL(number);
    }
    delete g_resources;
    g_resources = nullptr;
    FuzzResetCommands();
    return 0;
}
