// JPEG decoding through libjpeg, straight from the file's bytes in memory, into the image or, band after band,
// to a row receiver. A fatal decoder error leaves the decode through longjmp back into LoadJPG, which destroys
// the decompressor and gives no image.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "foundation/Log.h"
#include "materials/ImageLoader.h"

namespace
{
// Larger than any texture the graphics processor takes; refused before any pixel memory is allocated.
constexpr JDIMENSION MAX_DIMENSION = 8192;
// Rows decoded into the band before a receiver takes them: whole tile rows, and a band the decoder's cache
// still holds when the receiver reads it.
constexpr unsigned int BAND_ROWS = 16;

struct JPEGERROR
{
    jpeg_error_mgr manager;
    jmp_buf exit;
};

// libjpeg's source record followed by the data, the bytes consumed and the size.
struct JPEGSOURCE
{
    jpeg_source_mgr manager;
    const JOCTET* data;
    size_t consumed;
    size_t size;
};

const JOCTET s_fakeEndOfImage[2] = {0xFF, JPEG_EOI};

void jpeg_output_message(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    LOG::e("%s> %s", "LoadJPG", text);
}

[[noreturn]] void jpeg_error_exit(j_common_ptr info)
{
    info->err->output_message(info);
    std::longjmp(reinterpret_cast<JPEGERROR*>(info->err)->exit, 1);
}

void jpeg_init_source(j_decompress_ptr info)
{
    reinterpret_cast<JPEGSOURCE*>(info->src)->consumed = 0;
}

boolean jpeg_fill_input_buffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JPEGSOURCE*>(info->src);
    if (source->consumed >= source->size)
    {
        WARNMS(info, JWRN_JPEG_EOF);
        source->manager.next_input_byte = s_fakeEndOfImage;
        source->manager.bytes_in_buffer = sizeof(s_fakeEndOfImage);
        return TRUE;
    }
    // The whole rest at once: the decoder takes its fast path only while a good run of bytes is buffered.
    const size_t chunk = source->size - source->consumed;
    source->manager.next_input_byte = source->data + source->consumed;
    source->manager.bytes_in_buffer = chunk;
    source->consumed += chunk;
    return TRUE;
}

void jpeg_skip_input_data(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<JPEGSOURCE*>(info->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer))
    {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        jpeg_fill_input_buffer(info);
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= static_cast<size_t>(count);
}

void jpeg_term_source(j_decompress_ptr) {}
} // namespace

bool IMAGELOADER::LoadJPG(void* data, unsigned int size, IMAGEROWS* rows)
{
    // Everything touched after setjmp lives outside this frame or is volatile.
    struct DECODE
    {
        jpeg_decompress_struct info;
        JPEGERROR error;
        uint8_t* pixels;
    };
    auto* decode = static_cast<DECODE*>(std::calloc(1, sizeof(DECODE)));
    if (!decode || !data)
    {
        std::free(decode);
        return false;
    }
    jpeg_decompress_struct& info = decode->info;
    info.err = jpeg_std_error(&decode->error.manager);
    decode->error.manager.error_exit = jpeg_error_exit;
    decode->error.manager.output_message = jpeg_output_message;
    if (setjmp(decode->error.exit))
    {
        jpeg_destroy_decompress(&info);
        std::free(decode->pixels);
        std::free(decode);
        Reset();
        return false;
    }
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));

    if (!info.src)
        info.src = static_cast<jpeg_source_mgr*>(
            (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JPEGSOURCE)));
    auto* source = reinterpret_cast<JPEGSOURCE*>(info.src);
    source->manager.init_source = jpeg_init_source;
    source->manager.fill_input_buffer = jpeg_fill_input_buffer;
    source->manager.skip_input_data = jpeg_skip_input_data;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = jpeg_term_source;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->data = static_cast<const JOCTET*>(data);
    source->size = size;
    source->consumed = 0;

    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    for (int marker = 0; marker < 16; ++marker)
        jpeg_save_markers(&info, JPEG_APP0 + marker, 0xFFFF);

    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&info);
        std::free(decode);
        return false;
    }
    if (info.image_width > MAX_DIMENSION || info.image_height > MAX_DIMENSION)
    {
        LOG::e("%s> image of %u x %u is too large", "LoadJPG", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        std::free(decode);
        return false;
    }
    m_width = info.image_width;
    m_height = info.image_height;
    m_depth = 1;
    SetFormat(info.num_components == 1 ? FORMAT_L8 : FORMAT_R8G8B8);
    if (info.num_components != 1)
        info.out_color_space = JCS_RGB;

    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(m_components) * m_width;
    if (info.output_components != static_cast<int>(m_components))
    {
        LOG::e("%s> %d components where %u were expected", "LoadJPG", info.output_components, m_components);
        std::longjmp(decode->error.exit, 1);
    }
    if (rows)
    {
        // The band is the decoder's memory, freed with it on every way out. It starts one byte past an aligned
        // address: the decoder writes aligned rows past the cache (non-temporal stores), and the receiver
        // would then read every band back from memory.
        if (!rows->BeginRows(m_width, m_height, m_format))
            std::longjmp(decode->error.exit, 1);
        auto* band = 1 + static_cast<uint8_t*>((*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info),
                                                                          JPOOL_IMAGE, rowBytes * BAND_ROWS + 1));
        JSAMPROW bandRows[BAND_ROWS];
        for (unsigned int r = 0; r < BAND_ROWS; ++r)
            bandRows[r] = band + r * rowBytes;
        while (info.output_scanline < info.output_height)
        {
            const unsigned int first = info.output_scanline;
            unsigned int filled = 0;
            while (filled < BAND_ROWS && info.output_scanline < info.output_height)
                filled += jpeg_read_scanlines(&info, bandRows + filled, BAND_ROWS - filled);
            rows->TakeRows(first, filled, band);
        }
    }
    else
    {
        // Every row is written by the decoder.
        decode->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * m_height + 1));
        if (!decode->pixels)
        {
            LOG::e("%s> Cannot allocate the pixels", "LoadJPG");
            std::longjmp(decode->error.exit, 1);
        }
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = decode->pixels + info.output_scanline * rowBytes;
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(m_pixels);
    m_pixels = decode->pixels;
    std::free(decode);
    return true;
}
