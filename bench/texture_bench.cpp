// A JPEG picture made into a GX texture: the engine's whole path (IMAGELOADER::LoadFromMemory with the tiler
// that takes each band of decoded rows into RGBA8 texels while it is in the cache, as the platform texture
// builds a picture file's texture) against libjpeg's bare decode of the same file into RGB rows. The pictures
// (256 x 256 and 640 x 480, quality 90) are encoded here with libjpeg. Engine/decode is the engine's decode
// into a whole image alone. Prints the engine's whole time over the bare decode's (aim: 1.2 or less); the
// bare decode reuses one warm output buffer, and so does the tiler's texel buffer.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "BenchRatios.h"
#include "JpegWriter.h"
#include "gx/GX.h"
#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

namespace
{
std::vector<uint8_t> Encode(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>((x / 16 + y / 16) % 2 ? 200 : 60);
            p[2] = static_cast<uint8_t>((x * y) >> 6);
        }
    return texturetools::EncodeJpeg(rgb.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                    texturetools::JPEGPIXELS::RGB, 90);
}

const std::vector<uint8_t>& Picture(int width)
{
    static std::map<int, std::vector<uint8_t>> s_pictures;
    auto& file = s_pictures[width];
    if (file.empty())
        file = Encode(width, width == 256 ? 256 : 480);
    return file;
}

void BareDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Picture(static_cast<int>(state.range(0)));
    std::vector<uint8_t> pixels;
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        const size_t row = static_cast<size_t>(info.output_width) * info.output_components;
        pixels.resize(row * info.output_height);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW at = pixels.data() + info.output_scanline * row;
            jpeg_read_scanlines(&info, &at, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Texels in one buffer that the runs reuse, as the bare decode reuses its rows.
class BENCHTILER final : public IMAGETILER
{
public:
    std::vector<uint8_t> m_texels;

protected:
    uint8_t* TexelsFor(unsigned int, unsigned int, uint32_t bytes) override
    {
        m_texels.resize(bytes);
        return m_texels.data();
    }
};

void EngineTexture(benchmark::State& state)
{
    std::vector<uint8_t> file = Picture(static_cast<int>(state.range(0)));
    BENCHTILER tiler;
    for (auto _ : state)
    {
        IMAGELOADER image;
        if (!image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, file.data(), static_cast<unsigned>(file.size()),
                                  &tiler))
        {
            state.SkipWithError("the picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(tiler.m_texels.data());
    }
}

// The engine's decode alone, for the share of the conversion and tiling in the whole path.
void EngineDecode(benchmark::State& state)
{
    std::vector<uint8_t> file = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        IMAGELOADER image;
        if (!image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, file.data(),
                                  static_cast<unsigned>(file.size())))
        {
            state.SkipWithError("the picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(image.GetPixels());
    }
}

BENCHMARK(BareDecode)->Name("Libjpeg/decode")->Arg(256)->Arg(640)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineDecode)->Name("Engine/decode")->Arg(256)->Arg(640)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineTexture)->Name("Engine/texture")->Arg(256)->Arg(640)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "Engine JPEG-to-texture time / bare libjpeg decode time (aim: <= 1.2)",
                         "Engine/texture", "Libjpeg/decode");
}
