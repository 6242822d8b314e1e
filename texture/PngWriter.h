// Writes 8-bit RGBA pictures as PNG files: screenshots, filmstrips, the pictures tests need
// on disk, and the particle pictures that are kept in the repository.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba holds width * height pixels of 4 bytes, top row first. Returns false (and says why
// in error) when the file cannot be written; a partly written file is removed. Written
// through libpng's simplified interface (which marks the colours as sRGB).
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

// The same at libpng's highest compression with no colour-space chunk: the particle
// pictures were first made this way, so making them again gives the same bytes and a
// commit shows only pictures that really changed.
bool WritePngSmallest(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, std::string& error);
