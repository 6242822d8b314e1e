// Small pictures written to a temporary folder for the particle tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

// A fresh, empty folder below the system's temporary folder, unique to this process.
std::filesystem::path TempFolder(const std::string& name);

// A width x height picture of one RGBA colour; returns its path.
std::string WriteSolidPicture(const std::filesystem::path& path, int width, int height,
                              std::array<uint8_t, 4> rgba);

// A 4 x 4 opaque picture: top left red, top right green, bottom left blue, bottom right white.
std::string WriteQuadrantPicture(const std::filesystem::path& path);
