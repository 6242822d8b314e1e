// JPEG files through libjpeg, decoded row by row straight into the buffer: the picture's top
// row first, each row mirrored, alpha 255.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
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

}  // namespace

bool TGLTexture::LoadJPG(const std::string& FileName) {
  beginLoad();
  FileBytes file;
  std::string reason;
  if (!ReadFileBytes(FileName, file, reason)) return refuse(reason);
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
