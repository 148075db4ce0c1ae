/*
 * Decodes a JPEG or PNG held in memory into a texture, and draws a small built-in picture when
 * neither loader succeeds. JPEG is tried first, then PNG; each checks the signature and size
 * before touching the texture, then writes into the view that PrepareTexture hands out. Both
 * libraries report fatal errors by a long jump back into the loader, which releases its decoder
 * and returns false. Rows are stored bottom first, so both loaders reverse the picture's top-down
 * order.
 */
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace
{
// Stored row order (bottom row first); 'R' red, '.' white.
const char* const kPlaceholderRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

// The largest side a texture stores; larger pictures are refused before decoding.
constexpr unsigned kMaxTextureSide = 10000;

void FillPlaceholder(Texture2D& texture)
{
    // On failure nothing is drawn, and the caller's check for pixel data decides the result.
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
        return;
    uint8_t* data = texture.GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* pixel = data + (y * 8 + x) * 3;
            const bool red = kPlaceholderRows[y][x] == 'R';
            // Red stays 255 for both colours; only green and blue tell red from white.
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
}

// Storage of width x height in `format` with one image, kept when it already matches. False when the
// texture cannot hold the picture or offers no view of it.
bool PrepareTexture(Texture2D& texture, int width, int height, TextureFormat format, ImageReference* view)
{
    if (texture.GetRawImageData() == nullptr || texture.GetDataWidth() != width ||
        texture.GetDataHeight() != height || texture.GetTextureFormat() != format ||
        texture.GetImageCount() != 1)
    {
        // The mip setting is read before InitTexture, so a texture that had mips is set up again
        // with them.
        const int flags = texture.HasMipMap() ? Texture2D::kMipmapMask : 0;
        if (!texture.InitTexture(width, height, format, flags, 1))
            return false;
    }
    // The loaders write full rows without further checks, so a view of another size must be
    // refused here.
    return texture.GetWriteImageReference(view, 0, 0) && view->GetWidth() == width &&
           view->GetHeight() == height;
}

// ---- JPEG ----

struct JpegErrorManager
{
    // Must stay the first member: JpegErrorExit casts the library's pointer to it back to the
    // whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that this handler never return, hence the jump to the loader's setjmp.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

struct JpegMemorySource
{
    // First for the same reason as in JpegErrorManager. The two bytes after it live in the struct
    // because the library keeps reading from them after the fill callback returns.
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// The data ran out: end the picture as if it were complete.
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    // A made-up end marker lets a truncated file finish with a warning instead of an error.
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // A skip may run past the data, and each refill adds only two bytes. Skipping 10 with 4 left
    // goes 10, 6, 4, 2 and ends with an empty buffer.
    while (count > (long)source->bytes_in_buffer)
    {
        count -= (long)source->bytes_in_buffer;
        JpegFillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
}

void JpegMemorySourceAttach(j_decompress_ptr info, const unsigned char* data, size_t size)
{
    // The permanent pool ties this memory to the decompressor, which frees it on destroy. The size
    // is that of the whole JpegMemorySource, since the fill callback writes its extra bytes.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)((j_common_ptr)info, JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = &JpegInitSource;
    source->fill_input_buffer = &JpegFillInputBuffer;
    source->skip_input_data = &JpegSkipInputData;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &JpegTermSource;
    // The input is not copied and must outlive the decoding.
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}

// Only plain data lives across the library's long jump.
bool LoadJpegIntoTexture(Texture2D& texture, const unsigned char* data, size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // The defaults are filled in first, then error_exit is replaced; the other order would lose
    // the handler.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegErrorExit;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    JpegMemorySourceAttach(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Refused before the library allocates for the whole picture.
    if (info.image_width > kMaxTextureSide || info.image_height > kMaxTextureSide ||
        !ImageSizeBoundCheck(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    const unsigned width = info.output_width;
    const unsigned height = info.output_height;
    // Only RGB and grey output is accepted, so a four-component picture fails here. The output
    // fields are valid only once decompression has started.
    if ((components != 3 && components != 1) || (uint64_t)width * (unsigned)components > 0xFFFFFFFFu)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A one-row buffer from the image pool, released with the decompressor.
    JSAMPARRAY line =
        (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE, width * (unsigned)components, 1);
    ImageReference view;
    if (!PrepareTexture(texture, (int)width, (int)height, kTexFormatRGB24, &view))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < height)
    {
        const unsigned row = info.output_scanline;
        if (jpeg_read_scanlines(&info, line, 1) != 1)
            break;
        // The first scanline is the top of the picture and goes to the last stored row: for height
        // 4, row 0 lands in row 3.
        uint8_t* out = view.GetRowPtr((int)(height - 1 - row));
        if (components == 3)
            std::memcpy(out, line[0], (size_t)width * 3); // this libjpeg delivers R, G, B
        else
            for (unsigned x = 0; x < width; ++x)
                out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = line[0][x];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- PNG ----

struct PngMemoryReader
{
    // A read cursor: the pointer and the remaining count move together.
    const unsigned char* data;
    size_t left;
};

void PngReadFromMemoryFunc(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    // A short read must not hand libpng bytes that were never filled.
    if (length > reader->left)
        png_error(png, "Read past the end of the PNG data");
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
}

void PngReadWarningFunc(png_structp, png_const_charp) {}

// Whether each chunk up to the end chunk fits in the bytes after its header. libpng allocates a chunk's
// declared length before it reads it (a 200-byte file declared a 2 GB text chunk), and it reads every
// chunk up to the end chunk, so a file that fails here would fail in libpng too, only later.
bool PngChunksFitTheFile(const unsigned char* data, size_t size)
{
    // Starts after the 8-byte signature, so the caller must have checked that size is at least 8.
    // A chunk is 12 bytes (length, type, checksum) plus its payload.
    size_t at = 8;
    while (size - at >= 12)
    {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        // Comparing with the room left avoids overflow and keeps `at` within size, so the loop's
        // subtraction cannot wrap. With 100 bytes and `at` at 8, a payload of up to 80 fits.
        if (length > size - at - 12)
            return false;
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + size_t(length);
        if (end)
            return true;
    }
    return false;
}

bool LoadPngIntoTexture(Texture2D& texture, const unsigned char* data, size_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0 || !PngChunksFitTheFile(data, size))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PngReadWarningFunc);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngMemoryReader reader = {data, size};
    // Volatile because the pointer changes after setjmp and must still be right after a long jump.
    // Starting at null makes the free harmless on early errors.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, &PngReadFromMemoryFunc);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (width > kMaxTextureSide || height > kMaxTextureSide || !ImageSizeBoundCheck(width, height))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The transforms from here on bring every colour type to four 8-bit channels in the order A,
    // R, G, B. They are only registered now and run as rows are read.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_swap_alpha(png);
    // Pictures without alpha get an opaque byte in front, where the swap puts real alpha. A tRNS
    // chunk already yields an alpha channel and needs no filler.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Only files that state a gamma are corrected; a file gamma of 0.5 cancels against 2.0 and
    // changes nothing.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    png_set_interlace_handling(png);
    // Must follow all the transforms, so that the row size checked below describes the converted
    // pixels.
    png_read_update_info(png, info);

    ImageReference view;
    // libpng writes straight into the texture, so its rows must be exactly four bytes per pixel.
    if (png_get_rowbytes(png, info) != (size_t)width * 4 ||
        !PrepareTexture(texture, (int)width, (int)height, kTexFormatARGB32, &view))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * std::max<png_uint_32>(height, 1)));
    if (rows == nullptr)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Reversed row pointers make libpng store the top row last, without a separate flip.
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = view.GetRowPtr((int)(height - 1 - row));
    png_read_image(png, rows);
    // An error after the pixels still jumps to the handler and fails the load.
    png_read_end(png, nullptr);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
} // namespace

bool ImageSizeBoundCheck(unsigned width, unsigned height)
{
    if (width >= 4294967293u || height >= 4294967293u)
        return false;
    const uint64_t pixels = (uint64_t)width * height;
    // At 16 bytes per pixel the picture must stay below 2^31 bytes, so at most 134217727 pixels:
    // 11585 x 11585 passes and 11586 x 11586 does not. A zero side also passes.
    return pixels <= 0xFFFFFFFFu && pixels * 16 <= 0x7FFFFFFFu;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, size_t size,
                                 LoadImageCompression)
{
    // Compressed loading is never permitted by this device: the loaders always run uncompressed.
    if (data == nullptr)
        size = 0;
    // A JPEG that breaks off with an error also reaches the PNG loader, whose signature check
    // turns it away, and ends as the placeholder.
    if (!LoadJpegIntoTexture(texture, data, size) && !LoadPngIntoTexture(texture, data, size))
        FillPlaceholder(texture);
    // True means the texture has pixels, not that the picture was decoded: the placeholder counts
    // too.
    if (texture.GetRawImageData() == nullptr)
        return false;
    texture.UpdateImageData();
    return true;
}
