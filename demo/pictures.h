#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Preview pictures drawn at start-up, so the demo needs no image files.
namespace demo {

struct Picture
{
    std::string contentType; // "image/png" or "image/jpeg"
    std::string bytes;
};

// An RGB raster, three bytes per pixel, rows top to bottom.
struct Raster
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The same raster for the same index on every run.
Raster DrawPreview(int index, int width, int height);

// Empty bytes when the encoder fails.
std::string EncodePng(const Raster& raster);
std::string EncodeJpeg(const Raster& raster, int quality = 85);

} // namespace demo
