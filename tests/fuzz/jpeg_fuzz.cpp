// JPEG images: the input decoded, a decoded image converted and tiled as the platform texture does with an
// image, and the input tiled band by band as it is decoded, as the platform texture does with a picture file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

namespace
{
class FUZZTILER final : public IMAGETILER
{
protected:
    uint8_t* TexelsFor(unsigned int width, unsigned int height, uint32_t bytes) override
    {
        if (width * height > 512 * 512)
            return nullptr;
        m_texels.resize(bytes);
        return m_texels.data();
    }

private:
    std::vector<uint8_t> m_texels;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    FUZZTILER tiler;
    IMAGELOADER tiled;
    tiled.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, copy.data(), static_cast<unsigned>(copy.size()), &tiler);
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
