// Raised by the JPEG reader when the decoder finds the compressed data damaged; it carries
// the decoder's own message and is thrown only once the decoder has been released.
#pragma once

#include <stdexcept>
#include <string>

class JpegDecodeError : public std::runtime_error {
 public:
  explicit JpegDecodeError(const std::string& message) : std::runtime_error(message) {}
};
