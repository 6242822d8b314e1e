// What the four readers share: the file layer and the limits a header must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest side a picture may have: the largest texture this GL takes. Keeping both sides
// to it keeps every byte count of a picture (at most 1 GiB) far inside 32 bits.
constexpr int64_t kMaxPictureSide = 16384;

inline bool IsSanePictureSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The whole content of a regular file; nothing for a missing or unreadable file or a folder.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& fileName);
