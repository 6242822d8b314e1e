// A read-only view of a file's bytes in which every read past the end fails instead of
// reading outside the buffer. Every reader takes the bytes of its file through one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // False for good once a read or a move went past the end; such reads return 0.
  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  uint16_t u16le() {
    const uint8_t* p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t u32le() {
    const uint8_t* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
             : 0;
  }
  int32_t i32le() { return static_cast<int32_t>(u32le()); }

  // The next count bytes, and the cursor moves past them; null when fewer remain.
  const uint8_t* take(size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = bytes_.data() + position_;
    position_ += count;
    return p;
  }
  bool skip(size_t count) { return take(count) != nullptr || count == 0; }
  bool seek(size_t offset) {
    if (!ok_ || offset > bytes_.size()) return ok_ = false;
    position_ = offset;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};
