/*
 * Turns a picture file, or a rectangle of another picture, into one owned RGBA buffer and gives
 * that buffer to OpenGL. CutFrom shows the course of a load: beginLoad empties the object, the
 * size is set, AllocatePixels makes room for it, and accept or refuse ends the attempt. accept
 * points Data at Pixels, and the uploads and flips do nothing until the two agree. A finished
 * picture goes up whole with mipmaps through GenTexture, or in blocks of rows through UploadRows.
 * Both need a current GL context.
 */
#include "texture/TGLTexture.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "texture/ReaderSupport.h"

namespace {

// The text from the last dot to the end, dot included, unless a folder separator or a drive
// colon follows that dot (then the dot belongs to a folder name).
std::string_view extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of("/\\:", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // Only a is lowered, so b must already be lower case: ".PNG" matches ".png", but not the other
  // way round.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == y; });
}

// How many pixels the helpers may touch: Width x Height, but none when the buffer is missing
// or smaller than that (the fields are public and may have been changed since the load).
size_t helperPixelCount(int32_t width, int32_t height, const uint8_t* pixels, size_t bytes) {
  if (!pixels || width <= 0 || height <= 0) return 0;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Dividing the byte count avoids multiplying count by 4: 2 x 2 pixels pass with 16 bytes (4 <=
  // 4) and give none with 15 (4 > 3).
  return count <= bytes / 4 ? count : 0;
}

}  // namespace

TGLTexture::TGLTexture() : PNGLoaded(LoadPNGLibrary()) {}

TGLTexture::TGLTexture(const std::string& FileName) : TGLTexture() {
  // The result is dropped, so the owner learns of a refusal from FailureReason().
  LoadImage(FileName);
}

TGLTexture::~TGLTexture() {
  FreePixels();
  if (TextureID != 0) glDeleteTextures(1, &TextureID);
}

bool TGLTexture::LoadImage(const std::string& FileName) {
  beginLoad();
  struct Choice {
    std::string_view extension;
    bool (TGLTexture::*reader)(const std::string&);
  };
  static constexpr Choice kChoices[] = {{".bmp", &TGLTexture::LoadBMP},
                                        {".jpg", &TGLTexture::LoadJPG},
                                        {".png", &TGLTexture::LoadPNG},
                                        {".tga", &TGLTexture::LoadTGA}};
  const std::string_view extension = extensionOf(FileName);
  for (const Choice& choice : kChoices) {
    if (equalIgnoringAsciiCase(extension, choice.extension)) {
      return (this->*choice.reader)(FileName);
    }
  }
  return refuse("not a .bmp, .jpg, .png or .tga file name");
}

bool TGLTexture::CutFrom(const TGLTexture& Sheet, int32_t Left, int32_t Top, int32_t Wide,
                         int32_t High) {
  beginLoad();
  const size_t count = helperPixelCount(Sheet.Width, Sheet.Height, Sheet.Data, Sheet.pixelBytes_);
  // Passing this object as its own Sheet is refused, since beginLoad has just freed its pixels.
  // Subtracting Left instead of adding it to Wide keeps the test from overflowing: in a sheet 64
  // wide, Left 48 allows Wide 16 and refuses 17.
  if (count == 0 || Sheet.Data != Sheet.Pixels || Left < 0 || Top < 0 || Wide <= 0 || High <= 0 ||
      Wide > Sheet.Width - Left || High > Sheet.Height - Top) {
    return refuse("the frame is not inside the picture");
  }
  Width = Wide;
  Height = High;
  BitCount = 32;
  if (!AllocatePixels()) return refuse("the frame is not inside the picture");
  const size_t row = static_cast<size_t>(Wide) * 4;
  for (int32_t y = 0; y < High; ++y) {
    const size_t from = (static_cast<size_t>(Top + y) * static_cast<size_t>(Sheet.Width) +
                         static_cast<size_t>(Left)) *
                        4;
    std::memcpy(Pixels + row * static_cast<size_t>(y), Sheet.Data + from, row);
  }
  return accept();
}

// A new texture object in place of the old one, bound, with this object's filters and wraps.
void TGLTexture::newTextureObject() {
  if (TextureID != 0) glDeleteTextures(1, &TextureID);
  // MakeLevel sets this again afterwards; after GenTexture it stays false, so UploadRows starts a
  // texture of its own rather than writing into the mipmapped one.
  levelMade_ = false;
  glGenTextures(1, &TextureID);
  glBindTexture(GL_TEXTURE_2D, TextureID);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapS);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter);
}

// The fields are public: upload only a picture that is the whole buffer this object owns,
// so that GLU never reads past it.
void TGLTexture::GenTexture() {
  if (!Data || Data != Pixels || Width <= 0 || Height <= 0) return;
  if (static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * 4 != pixelBytes_) return;
  newTextureObject();
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Data);
}

bool TGLTexture::PowersOfTwo(int64_t Width, int64_t Height) {
  // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4. Zero would pass
  // that test, so side > 0 rules it out.
  const auto power = [](int64_t side) { return side > 0 && (side & (side - 1)) == 0; };
  return power(Width) && power(Height);
}

bool TGLTexture::MakeLevel() {
  if (!Data || Data != Pixels || !PowersOfTwo(Width, Height)) return false;
  if (static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * 4 != pixelBytes_) return false;
  newTextureObject();
  // A null pointer reserves the storage without filling it. Only level 0 exists, so a MinFilter
  // that reads mipmaps would leave the texture incomplete.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  levelMade_ = true;
  return true;
}

// With Height 256 and Rows 100, feeding each result back as Row gives 100, 200, 256. A result
// equal to Row means nothing went up, so a loop has to stop on that as well as on Height.
int32_t TGLTexture::UploadRows(int32_t Row, int32_t Rows) {
  if (!Data || Data != Pixels || !PowersOfTwo(Width, Height) || Row < 0 || Row >= Height ||
      Rows <= 0) {
    return Row;
  }
  if (static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * 4 != pixelBytes_) return Row;
  if (Row > 0 && !levelMade_) return Row;  // the rows before went nowhere
  if (Row == 0 && !levelMade_) {
    if (!MakeLevel()) return Row;
  } else {
    glBindTexture(GL_TEXTURE_2D, TextureID);
  }
  const int32_t rows = std::min(Rows, Height - Row);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, Row, Width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                  Data + static_cast<size_t>(Row) * static_cast<size_t>(Width) * 4);
  return Row + rows;
}

void TGLTexture::Bind() {
  if (TextureID != 0) glBindTexture(GL_TEXTURE_2D, TextureID);
}

void TGLTexture::beginLoad() {
  FreePixels();
  Width = Height = BitCount = ImageSize = 0;
  failureReason_.clear();
}

bool TGLTexture::refuse(std::string reason) {
  // Must come before the reason is stored, because beginLoad clears failureReason_.
  beginLoad();
  Palette.fill(0);
  failureReason_ = std::move(reason);
  return false;
}

bool TGLTexture::accept() {
  Data = Pixels;
  failureReason_.clear();
  return true;
}

bool TGLTexture::AllocatePixels() {
  FreePixels();
  if (!IsSanePictureSize(Width, Height)) return false;
  const size_t bytes = static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4;
  // The bytes are left uninitialised, so the caller has to write them all before accept.
  pixelStore_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  pixelBytes_ = bytes;
  Pixels = pixelStore_.get();
  return true;
}

void TGLTexture::FreePixels() {
  pixelStore_.reset();
  pixelBytes_ = 0;
  Pixels = nullptr;
  Data = nullptr;
}

void TGLTexture::SwapRB() {
  const size_t count = helperPixelCount(Width, Height, Pixels, pixelBytes_);
  for (size_t i = 0; i < count; ++i) std::swap(Pixels[4 * i], Pixels[4 * i + 2]);
}

void TGLTexture::FillAlpha() {
  const size_t count = helperPixelCount(Width, Height, Pixels, pixelBytes_);
  for (size_t i = 0; i < count; ++i) Pixels[4 * i + 3] = 255;
}

// The caller vouches for Source: Height rows of Width 3-byte pixels, each followed by RowSkip
// bytes.
void TGLTexture::Expand24To32(const uint8_t* Source, int32_t RowSkip, bool Swap) {
  // Alpha is left untouched, so the caller must fill it in, for instance with FillAlpha. A row of
  // 3 pixels padded to 12 bytes needs RowSkip 3.
  if (!Source || helperPixelCount(Width, Height, Pixels, pixelBytes_) == 0) return;
  uint8_t* out = Pixels;
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = 0; x < Width; ++x, Source += 3, out += 4) {
      out[0] = Source[Swap ? 2 : 0];
      out[1] = Source[1];
      out[2] = Source[Swap ? 0 : 2];
    }
    Source += RowSkip;
  }
}

bool TGLTexture::FlipVertical() {
  if (!Data || Data != Pixels || helperPixelCount(Width, Height, Data, pixelBytes_) == 0)
    return false;
  const size_t row = static_cast<size_t>(Width) * 4;
  for (int32_t y = 0; y < Height / 2; ++y) {
    uint8_t* top = Data + row * y;
    std::swap_ranges(top, top + row, Data + row * (Height - 1 - y));
  }
  return true;
}

bool TGLTexture::FlipHorizontal() {
  if (!Data || Data != Pixels || helperPixelCount(Width, Height, Data, pixelBytes_) == 0)
    return false;
  const size_t row = static_cast<size_t>(Width) * 4;
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* left = Data + row * y;
    uint8_t* right = left + row - 4;
    // The two pointers close in a pixel at a time and stop when they meet or cross, so an odd
    // width keeps its middle pixel.
    for (; left < right; left += 4, right -= 4) std::swap_ranges(left, left + 4, right);
  }
  return true;
}

// Half a turn. Both flips make the same checks, so either both run or neither does.
bool TGLTexture::FlipBoth() {
  return FlipHorizontal() && FlipVertical();
}
