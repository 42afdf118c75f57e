// JPEG images: the input decoded, and a decoded image converted and tiled as the platform texture does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    IMAGELOADER image;
    if (!image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, copy.data(), static_cast<unsigned>(copy.size())))
        return 0;
    if (image.GetWidth() * image.GetHeight() > 512 * 512 || !image.ConvertFormat(IMAGELOADER::FORMAT_A8R8G8B8))
        return 0;
    std::vector<uint8_t> texels(GXGetTexBufferSize(static_cast<uint16_t>(image.GetWidth()),
                                                   static_cast<uint16_t>(image.GetHeight()), GX_TF_RGBA8, GX_FALSE, 0));
    SwizzleTexture(image.GetPixels(), texels.data(), image.GetWidth(), image.GetHeight(), 4);
    return 0;
}
