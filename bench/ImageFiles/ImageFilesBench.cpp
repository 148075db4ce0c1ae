// Picture files and screenshots. BM_LoadImagePNG and BM_LoadImageJPEG time LoadMemoryBufferIntoTexture
// on a 1024 x 1024 picture (a colour gradient, made in the set-up: PNG by our encoder, JPEG by libjpeg
// at quality 90) against bare libpng and libjpeg decoding the same bytes into a plain buffer.
// BM_ScreenshotToFile times what the screenshot writer does with a captured 480 x 320 RGBA frame (the
// RGB24 conversion, the PNG encoding at zlib level 1 and the file) against bare libpng writing the same
// rows to a file. Each alternates the two, keeps the fastest of each and reports milliseconds and
// `x_bare`. No device exists: the texture's upload is skipped.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

namespace
{
// Times the engine's image code and the bare codec libraries back to back on the same input. Each
// benchmark prepares its pixels once outside the timed loop, then hands Compare two closures, the
// engine's and the bare one. The load pair decodes one shared encoded file, the engine into a
// texture and the bare side into a reused vector. The screenshot pair starts from one shared frame
// and writes two separate temporary files. StartOnce has to run before a texture is produced; the
// screenshot benchmark works on a plain Image and does not call it.
constexpr int kSide = 1024;
constexpr int kShotWidth = 480, kShotHeight = 320;

// Both load benchmarks run in one process and call this, so the flag makes the second call return
// before registering the classes again.
void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    RegisterGraphicsClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
}

// Rows are packed with no padding, so the stride is width * 3; both encoders below rely on that.
std::vector<uint8_t> GradientRGB(int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[((size_t)y * width + x) * 3];
            // The integer division keeps the ramp just under full: at width 1024, x = 512 gives
            // 127 and x = 1023 gives 254.
            p[0] = (uint8_t)(x * 255 / width);
            p[1] = (uint8_t)(y * 255 / height);
            // A diagonal ramp that wraps every 256 steps: x = 200, y = 100 gives 300 & 255 = 44.
            p[2] = (uint8_t)((x + y) & 255);
        }
    return pixels;
}

// The size is fixed to kSide rather than passed in, so rgb must hold kSide * kSide * 3 = 3,145,728
// bytes.
std::vector<uint8_t> EncodePNG(std::vector<uint8_t>& rgb)
{
    ImageReference image(kSide, kSide, kSide * 3, kTexFormatRGB24, rgb.data());
    std::vector<uint8_t> file;
    ConvertImageToPNGBuffer(image, file);
    return file;
}

std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager goes in before jpeg_create_compress, which may already report through it.
    // The standard one exits the process on a fatal error, so the calls below have no result
    // checks.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the output itself; the caller then
    // owns it and releases it with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[(size_t)info.next_scanline * kSide * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after jpeg_finish_compress, which flushes the last bytes and settles buffer and
    // size.
    std::vector<uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

// Bare libpng: the file into 8-bit ARGB rows of a plain buffer.
void BarePNGDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return;
    // The format is chosen between the two read calls because PNG_IMAGE_SIZE depends on it: 1024 x
    // 1024 x 4 = 4,194,304 bytes. The picture has no alpha of its own, so libpng fills that
    // channel as opaque.
    image.format = PNG_FORMAT_ARGB;
    // The vector is kept between iterations, so only the first decode pays for the allocation.
    out.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
}

// Bare libjpeg: the file into RGB rows of a plain buffer.
void BareJPEGDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output dimensions are valid only once jpeg_start_decompress has run; here a row is 1024
    // * 3 = 3072 bytes.
    const size_t row = (size_t)info.output_width * info.output_components;
    out.resize(row * info.output_height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW line = &out[row * info.output_scanline];
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The middle time stamp ends the engine's run and starts the bare one, so nothing falls between
// them. Keeping each side's minimum drops one-off costs such as first allocations and cold caches.
template <class Engine, class Bare> void Compare(benchmark::State& state, Engine engine, Bare bare)
{
    double engineBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine();
        const auto middle = std::chrono::steady_clock::now();
        bare();
        const auto end = std::chrono::steady_clock::now();
        engineBest = std::min(engineBest, Seconds(start, middle));
        bareBest = std::min(bareBest, Seconds(middle, end));
        // Only the engine's share becomes the benchmark's reported time, which is why the
        // registrations need UseManualTime.
        state.SetIterationTime(Seconds(start, middle));
    }
    state.counters["ms"] = engineBest * 1e3;
    state.counters["bare_ms"] = bareBest * 1e3;
    // With bests of 12 ms and 10 ms this reports 1.2; the two bests may come from different
    // iterations.
    state.counters["x_bare"] = engineBest / bareBest;
}

void LoadImageBench(benchmark::State& state, bool jpeg)
{
    StartOnce();
    std::vector<uint8_t> rgb = GradientRGB(kSide, kSide);
    const std::vector<uint8_t> file = jpeg ? EncodeJPEG(rgb) : EncodePNG(rgb);
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(2, 2, kTexFormatARGB32, 0, 1);
    std::vector<uint8_t> plain;
    Compare(
        state,
        [&] { LoadMemoryBufferIntoTexture(*texture, file.data(), file.size(), kLoadImageUncompressed); },
        [&] { jpeg ? BareJPEGDecode(file, plain) : BarePNGDecode(file, plain); });
    // Makes the decoded buffer count as used, so the compiler cannot drop the bare work.
    benchmark::DoNotOptimize(plain.data());
    DestroySingleObject(texture);
}

void BM_LoadImagePNG(benchmark::State& state)
{
    LoadImageBench(state, false);
}

void BM_LoadImageJPEG(benchmark::State& state)
{
    LoadImageBench(state, true);
}

bool BarePNGWrite(const std::vector<uint8_t>& rgba, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this branch must release both the structs and
    // the file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kShotWidth, kShotHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Writes the last row in memory first, starting at byte 319 * 480 * 4 = 612,480, so the
    // frame's first row ends up at the bottom of the picture.
    for (int row = kShotHeight - 1; row >= 0; --row)
        png_write_row(png, &rgba[(size_t)row * kShotWidth * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data and can fail, so its result decides success.
    return std::fclose(file) == 0;
}

void BM_ScreenshotToFile(benchmark::State& state)
{
    std::vector<uint8_t> frame((size_t)kShotWidth * kShotHeight * 4);
    // A repeatable pattern that varies from byte to byte: i = 1000 gives 7000 ^ 1 = 7001, stored
    // as 89.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (uint8_t)((i * 7) ^ (i >> 9));
    // The process ID keeps two runs at the same time from writing to the same files.
    const std::string enginePath = "/tmp/quelt-bench-shot-" + std::to_string(getpid()) + ".png";
    const std::string barePath = "/tmp/quelt-bench-bare-" + std::to_string(getpid()) + ".png";
    Compare(
        state,
        [&]
        {
            // The writer's steps on a captured frame: RGB24 in place, then the PNG file.
            Image image(kShotWidth, kShotHeight, kTexFormatRGBA32);
            // The conversion changes the image in place, so each iteration works on a fresh copy
            // and frame stays intact for the bare side. Copying these 614,400 bytes counts towards
            // the engine's time.
            std::copy(frame.begin(), frame.end(), image.GetImageData());
            image.ReformatImage(kShotWidth, kShotHeight, kTexFormatRGB24, ImageReference::kBlitCopy);
            ConvertImageToPNGFile(image, enginePath);
        },
        [&] { BarePNGWrite(frame, barePath); });
    std::remove(enginePath.c_str());
    std::remove(barePath.c_str());
}
} // namespace

BENCHMARK(BM_LoadImagePNG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadImageJPEG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScreenshotToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
