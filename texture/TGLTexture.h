// TGLTexture: an image file read into one RGBA buffer (BMP, TGA, PNG or JPEG, chosen by the
// file's extension) and the mipmapped OpenGL texture made from it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TGLTexture {
 public:
  // The most pixels a picture may have, 4096 x 4096 or any other shape of that area (long
  // thin pictures too: GLU scales them for the GL). Its buffer is 64 MiB, and with GLU's
  // scaled copy and the mipmaps an upload stays within a few hundred MB; a header asking for
  // more is refused before anything is allocated. Every byte count stays far inside 32 bits.
  static constexpr int64_t MaxPixels = int64_t{1} << 24;

  TGLTexture();
  explicit TGLTexture(const std::string& FileName);  // loads; the owner calls GenTexture
  ~TGLTexture();
  TGLTexture(const TGLTexture&) = delete;
  TGLTexture& operator=(const TGLTexture&) = delete;

  // After a failure the object is as a new one, but for its texture object: no size, no
  // pixels. FailureReason() then says why, in words ("not a PNG file"); after a success it
  // is empty.
  bool LoadImage(const std::string& FileName);
  // A rectangle of another loaded picture's pixels as this picture (a frame of a grid), ready
  // for GenTexture. False, leaving the object as a new one, when the rectangle is not inside.
  bool CutFrom(const TGLTexture& Sheet, int32_t Left, int32_t Top, int32_t Wide, int32_t High);
  const std::string& FailureReason() const { return failureReason_; }
  void GenTexture();  // uploads Data; nothing without a picture that fills the buffer
  // Uploads Data from row Row on, at most Rows rows, into a texture of one level: for a
  // picture whose sides are powers of two, which the GL takes as it is (GenTexture's GLU
  // would not scale it either), drawn with GL_LINEAR, which never reads a mipmap. The first
  // call makes the texture object. Returns the row to go on from: Height once all are given,
  // Row when nothing can be given (no picture, or sides that are not powers of two).
  int32_t UploadRows(int32_t Row, int32_t Rows);
  // UploadRows's first step on its own, for a caller that spreads a big picture over frames:
  // makes the texture object and its one level, empty, which the GL clears in that one call
  // (64 MiB for a picture of 4096 x 4096). False, making nothing, when UploadRows could give
  // nothing.
  bool MakeLevel();
  bool LevelMade() const { return levelMade_; }  // by MakeLevel, for UploadRows to fill
  static bool PowersOfTwo(int64_t Width, int64_t Height);
  void Bind();  // binds TextureID; nothing while it is 0

  int32_t Width = 0;
  int32_t Height = 0;                   // always positive
  int32_t BitCount = 0;                 // bits per pixel as read
  uint8_t* Data = nullptr;              // finished pixels (same memory as Pixels), or null
  GLuint TextureID = 0;                 // 0: no texture object
  uint8_t* Pixels = nullptr;            // owned working buffer, Width * Height * 4 bytes
  std::array<uint8_t, 1024> Palette{};  // BMP colour table (B, G, R, reserved) or masks
  GLint MinFilter = GL_LINEAR;
  GLint MagFilter = GL_LINEAR;
  GLint WrapS = GL_REPEAT;
  GLint WrapT = GL_REPEAT;
  int32_t ImageSize = 0;  // bytes of source pixel data (BMP, TGA)
  bool PNGLoaded = false;

  // The readers and pixel helpers are public so that their tests can drive them directly.
  bool LoadBMP(const std::string& FileName);
  bool LoadJPG(const std::string& FileName);
  bool LoadPNG(const std::string& FileName);
  bool LoadTGA(const std::string& FileName);

  // The same readers on a file already in memory (fuzz targets and benchmarks use them).
  bool DecodeBMP(std::span<const uint8_t> File);
  bool DecodeJPG(std::span<const uint8_t> File);  // throws JpegDecodeError on damaged data
  bool DecodePNG(std::span<const uint8_t> File);
  bool DecodeTGA(std::span<const uint8_t> File);

  void FreePixels();
  void SwapRB();
  void FillAlpha();
  void Expand24To32(const uint8_t* Source, int32_t RowSkip, bool Swap);
  bool FlipVertical();
  bool FlipHorizontal();
  bool FlipBoth();

 private:
  void newTextureObject();  // a new texture object in place of the old one, bound and set up
  // Width x Height x 4 bytes into Pixels (Data stays empty); false, with nothing allocated,
  // when the size is not one a picture may have.
  bool AllocatePixels();
  // Starts a load: no picture, no size, no reason.
  void beginLoad();
  // Ends a load that failed: the object as a new one, and why. Always false.
  bool refuse(std::string reason);
  // Ends a load that succeeded. Always true.
  bool accept();

  std::unique_ptr<uint8_t[]> pixelStore_;  // what Pixels points to
  size_t pixelBytes_ = 0;                  // size of pixelStore_; the helpers never pass it
  bool levelMade_ = false;                 // TextureID's one level made by MakeLevel
  std::string failureReason_;              // why the last load failed; empty after a success
};

// libpng is linked into the program: true when the libpng found at run time speaks the
// interface this reader was compiled against.
bool LoadPNGLibrary();
