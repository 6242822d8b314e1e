// JPEG files through libjpeg, decoded row by row straight into the buffer: the picture's top
// row first, each row mirrored, alpha 255.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "texture/JpegDecodeError.h"
#include "texture/JpegLib.h"
#include "texture/ReaderSupport.h"
#include "texture/RowWriter.h"
#include "texture/TGLTexture.h"

namespace {

// Progressive files take a pass over the picture per scan; a real file has a few dozen at most.
constexpr int kMaxScans = 1000;

// libjpeg's error manager, extended with the way back to the reader and the message. libjpeg
// ends the process in its own error handler, so every error jumps back here instead. The
// functions from here to decodeRows keep no object with a destructor in their frames, and no
// C++ exception passes through libjpeg.
struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  std::longjmp(errors->jump, 1);
}

[[noreturn]] void jumpOnError(j_common_ptr cinfo) {
  cinfo->err->format_message(cinfo, reinterpret_cast<JpegErrors*>(cinfo->err)->message);
  jumpBack(cinfo);
}

// Warnings (extraneous bytes between markers, a scan that ends early and is finished in grey)
// let libjpeg carry on, as its own tools do; only its errors stop a load. Nothing is printed.
void ignoreMessage(j_common_ptr, int) {}

void limitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
  std::snprintf(reinterpret_cast<JpegErrors*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                "JPEG file has more than %d scans", kMaxScans);
  jumpBack(cinfo);
}

void ignoreOutput(j_common_ptr) {}

bool createDecompressor(j_decompress_ptr cinfo, JpegErrors* errors) {
  cinfo->err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = jumpOnError;
  errors->manager.emit_message = ignoreMessage;
  errors->manager.output_message = ignoreOutput;
  errors->message[0] = '\0';
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  return true;
}

bool readHeader(j_decompress_ptr cinfo, JpegErrors* errors, const uint8_t* bytes, size_t size) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, bytes, size);
  return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool decodeRows(j_decompress_ptr cinfo, JpegErrors* errors, uint8_t* pixels) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
      cinfo->output_components != 4) {
    std::snprintf(errors->message, JMSG_LENGTH_MAX, "JPEG output is not the picture's size");
    jumpBack(reinterpret_cast<j_common_ptr>(cinfo));
  }
  const size_t rowBytes = static_cast<size_t>(cinfo->output_width) * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels + cinfo->output_scanline * rowBytes;
    if (jpeg_read_scanlines(cinfo, &row, 1) == 1) {
      MirrorRow(row, static_cast<int32_t>(cinfo->output_width));
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// Grey, YCbCr and RGB files come out as RGBX rows (the fourth byte 255); libjpeg cannot turn
// the others (CMYK, YCCK) into RGB.
bool canDecodeToRgb(const jpeg_decompress_struct& cinfo) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return cinfo.num_components == 1;
    case JCS_YCbCr:
    case JCS_RGB:
      return cinfo.num_components == 3;
    default:
      return false;
  }
}

// Owns libjpeg's decompressor and what its callbacks use.
class JpegDecoder {
 public:
  JpegDecoder() {
    created = createDecompressor(&cinfo, &errors);
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
  }
  ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

// Huffman codes of up to 16 bits and 11 bits of value for every coefficient of three
// components, each 0xFF byte stuffed, and refining scans besides: far beyond a real file.
constexpr uint32_t kMostBytesPerPixel = 16;

// The frame header's height and width, found by walking the markers from the start: each
// segment before it is skipped by its length without being read.
std::optional<HeaderSize> sizeFromHeader(std::FILE* stream) {
  constexpr int kMostSegments = 10000;
  if (std::fgetc(stream) != 0xFF || std::fgetc(stream) != 0xD8) return std::nullopt;
  for (int segment = 0; segment < kMostSegments; ++segment) {
    int marker = std::fgetc(stream);
    if (marker != 0xFF) return std::nullopt;
    while (marker == 0xFF) marker = std::fgetc(stream);  // fill bytes
    if (marker == EOF || marker == 0xD9 || marker == 0xDA) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    uint8_t field[7];
    if (std::fread(field, 1, 2, stream) != 2) return std::nullopt;
    const long length = field[0] << 8 | field[1];
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (std::fread(field + 2, 1, 5, stream) != 5) return std::nullopt;
      return HeaderSize{field[5] << 8 | field[6], field[3] << 8 | field[4]};
    }
    if (length < 2 || fseeko(stream, length - 2, SEEK_CUR) != 0) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool TGLTexture::LoadJPG(const std::string& FileName) {
  beginLoad();
  FileBytes file;
  std::string reason;
  if (!ReadPictureFile(FileName, kMostBytesPerPixel, sizeFromHeader, file, reason)) {
    return refuse(reason);
  }
  return DecodeJPG(file.span());
}

bool TGLTexture::DecodeJPG(std::span<const uint8_t> File) {
  beginLoad();
  std::string failure;
  {
    JpegDecoder decoder;
    jpeg_decompress_struct& cinfo = decoder.cinfo;
    if (!decoder.created) return refuse("the JPEG library cannot start a decode");
    if (!readHeader(&cinfo, &decoder.errors, File.data(), File.size())) {
      return refuse(ReasonFromLibrary(decoder.errors.message, "not a JPEG file"));
    }
    if (!canDecodeToRgb(cinfo)) return refuse("a JPEG file in colours other than RGB or grey");
    if (!IsSanePictureSize(cinfo.image_width, cinfo.image_height)) {
      return refuse(SizeRefusal(cinfo.image_width, cinfo.image_height));
    }
    cinfo.out_color_space = JCS_EXT_RGBX;
    Width = static_cast<int32_t>(cinfo.image_width);
    Height = static_cast<int32_t>(cinfo.image_height);
    BitCount = 32;
    if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
    if (decodeRows(&cinfo, &decoder.errors, Pixels)) return accept();
    failure = decoder.errors.message;
  }
  // Damaged picture data is not a plain failure: it leaves the load, but only once the decoder
  // is released and the object is as a new one.
  refuse(failure);
  throw JpegDecodeError(failure);
}
