// Writes an 8-bit RGBA picture as a PNG file. Used by the picture generator, the effect
// previews and the tests that need a picture of their own on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba holds width * height pixels of 4 bytes, top row first. Returns false (and says why
// in error) when the file cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);
