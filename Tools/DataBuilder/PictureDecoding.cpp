/*
 * Decodes the bytes of a PNG or JPEG file into a caller's DecodedPicture. DecodePicture looks at
 * the leading bytes and hands the whole buffer to DecodePng or DecodeJpeg, and both fill the same
 * layout, so callers need not know which one ran. The PNG path uses libpng's simplified API, which
 * reports failure by return value. The JPEG path has to replace libjpeg's fatal-error handler,
 * which jumps back into DecodeJpeg. On false, only the error text is meant for use, since the
 * picture may already be partly filled.
 */
#include "Tools/DataBuilder/PictureDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace
{
// Pictures wider or taller than this are refused before any pixel memory is taken.
constexpr uint32_t kMaxSide = 1u << 16;

bool DecodePng(const std::string& bytes, DecodedPicture& picture, std::string& error)
{
    // The simplified API expects a zeroed structure with its version set before the first call.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    {
        error = image.message;
        return false;
    }
    // Only the header has been read so far. Reading has begun, though, so leaving before
    // png_image_finish_read needs png_image_free.
    if (image.width > kMaxSide || image.height > kMaxSide)
    {
        error = std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels are too many";
        png_image_free(&image);
        return false;
    }
    // Must be read before the next statement replaces the file's own format with the wanted output
    // format.
    picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The size macro works from the width, height and format in `image`, so it must follow the
    // change to RGBA: 3 x 2 pixels give 24 bytes.
    picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A negative row stride stores the file's first row last: bottom to top.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), stride, nullptr))
    {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

struct JpegErrorManager
{
    // Must stay the first member: JpegErrorExit gets a pointer to this base and casts it to the
    // whole structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    // libjpeg requires that its error handler does not return, so control goes back to the setjmp
    // in DecodeJpeg, with the message already formatted.
    std::longjmp(manager->jump, 1);
}

void JpegNoOutput(j_common_ptr) {}

bool DecodeJpeg(const std::string& bytes, DecodedPicture& picture, std::string& error)
{
    jpeg_decompress_struct info;
    JpegErrorManager manager;
    // Fills the whole table with the default handlers, so the two replacements must come after it.
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = &JpegErrorExit;
    manager.base.output_message = &JpegNoOutput;
    manager.message[0] = '\0';
    // Everything the jump skips is plain data: no destructor runs between here and a library error.
    if (setjmp(manager.jump))
    {
        error = manager.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The output format can be chosen only between reading the header and starting the
    // decompression. One component stays grey; the rest is requested as RGB.
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width > kMaxSide || info.output_height > kMaxSide ||
        (info.output_components != 1 && info.output_components != 3))
    {
        error = "the picture's size or colour layout is not supported";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int components = info.output_components;
    picture.width = width;
    picture.height = height;
    picture.hasAlpha = false;
    // The 255 is also the final alpha: the loop below writes just the three colour bytes of each
    // pixel.
    picture.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    // From the library's own pool, which the error path frees too.
    JSAMPARRAY scanline = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                    static_cast<JDIMENSION>(width * components), 1);
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, which advances output_scanline. With height 4, file row 0 goes to
        // stored row 3 and file row 3 to row 0.
        const int fileRow = static_cast<int>(info.output_scanline);
        jpeg_read_scanlines(&info, scanline, 1);
        uint8_t* out =
            picture.rgba.data() + static_cast<size_t>(height - 1 - fileRow) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* sample = scanline[0] + static_cast<size_t>(x) * components;
            out[4 * x] = sample[0];
            // A grey scanline has one sample per pixel, which is repeated for green and blue.
            out[4 * x + 1] = sample[components == 3 ? 1 : 0];
            out[4 * x + 2] = sample[components == 3 ? 2 : 0];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

bool DecodePicture(const std::string& bytes, DecodedPicture& picture, std::string& error)
{
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return DecodePng(bytes, picture, error);
    // The casts matter where char is signed: a byte 0xFF would then compare as -1 and not match.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return DecodeJpeg(bytes, picture, error);
    error = "it is neither a PNG nor a JPEG file";
    return false;
}
