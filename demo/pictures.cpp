#include "pictures.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace demo {

namespace {

struct Colour
{
    double r, g, b;
};

Colour FromHue(double hue, double saturation, double value)
{
    const double h = (hue - int(hue)) * 6.0;
    const int sector = int(h);
    const double f = h - sector;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

std::uint8_t Channel(double v)
{
    return std::uint8_t(v < 0 ? 0 : v > 1 ? 255 : int(v * 255.0 + 0.5));
}

} // namespace

Raster DrawPreview(int index, int width, int height)
{
    Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    const double hue = (index * 0.381966) - int(index * 0.381966);
    const Colour top = FromHue(hue, 0.55, 0.95);
    const Colour bottom = FromHue(hue + 0.12, 0.8, 0.45);
    const Colour disc = FromHue(hue + 0.5, 0.35, 1.0);
    const double cx = width * (0.3 + 0.05 * (index % 5));
    const double cy = height * 0.42;
    const double radius = height * (0.18 + 0.02 * (index % 4));
    const int stripe = 8 + index % 7;

    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? double(y) / (height - 1) : 0.0;
        for (int x = 0; x < width; ++x) {
            Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
            const double dx = x - cx;
            const double dy = y - cy;
            if (dx * dx + dy * dy <= radius * radius)
                c = disc;
            else if (y > height * 3 / 4 && ((x + y) / stripe) % 2 == 0)
                c = {c.r * 0.8, c.g * 0.8, c.b * 0.8};
            std::uint8_t* pixel = &raster.rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            pixel[0] = Channel(c.r);
            pixel[1] = Channel(c.g);
            pixel[2] = Channel(c.b);
        }
    }
    return raster;
}

std::string EncodePng(const Raster& raster)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(raster.width);
    image.height = png_uint_32(raster.height);
    image.format = PNG_FORMAT_RGB;

    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, raster.rgb.data(), 0, nullptr))
        return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.rgb.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

namespace {

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Kept apart from EncodeJpeg so that no object with a destructor lives across setjmp.
bool CompressJpeg(const Raster& raster, int quality, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(raster.width);
    info.image_height = JDIMENSION(raster.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&raster.rgb[std::size_t(info.next_scanline) * std::size_t(raster.width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::string EncodeJpeg(const Raster& raster, int quality)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = CompressJpeg(raster, quality, &buffer, &size);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    if (!ok || !owned)
        return {};
    return std::string(reinterpret_cast<const char*>(owned.get()), size);
}

} // namespace demo
