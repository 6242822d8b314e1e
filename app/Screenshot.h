// Saving the window's picture: the finished frame is read back before its buffer swap (the
// back buffer is undefined after it) and written as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// RGBA rows of the current GL back buffer, top row first, with alpha set to 255 (the
// window's alpha channel is not part of what is shown).
std::vector<uint8_t> ReadBackBuffer(int width, int height);

// The first of folder/screenshot-0001.png, -0002.png ... that does not exist yet, so a
// session's screenshots never overwrite earlier ones.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

// Creates the folder when needed and writes the back buffer there under the next free
// name, which goes to path. False, with the reason in error, when it cannot.
bool SaveScreenshot(const std::filesystem::path& folder, int width, int height,
                    std::filesystem::path& path, std::string& error);
