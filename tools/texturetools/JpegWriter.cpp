/*
 * Compresses a picture in memory into a JPEG file in memory, row by row through libjpeg, with no
 * file on disk involved.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace texturetools
{
std::vector<uint8_t> EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, JPEGPIXELS layout,
                                int quality)
{
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    if (layout == JPEGPIXELS::GREY)
    {
        components = 1;
        space = JCS_GRAYSCALE;
    }
    else if (layout == JPEGPIXELS::CMYK)
    {
        components = 4;
        space = JCS_CMYK;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg's standard handler ends the process on a fatal error, so there is no failure result
    // to check.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates and enlarges the output itself. `out` and `size` are
    // final after jpeg_finish_compress, and jpeg_destroy_compress does not release the buffer,
    // hence the copy and free below.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * components;
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}
} // namespace texturetools
