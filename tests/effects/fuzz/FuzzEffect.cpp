// libFuzzer target: the effect-file reader on any text must give a description within its
// bounds or a fault with its place, and never read or write outside its buffers.
#include <cstdlib>
#include <string>
#include <string_view>

#include "effects/EffectDescription.h"
#include "effects/FilePictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  EffectDescription description;
  EffectFileError error;
  if (ReadEffectDescription(text, "Modeles/Effets/F5.toml", description, error)) {
    if (description.Groups.empty() || description.ParticleCount() > 20000) std::abort();
    if (PicturePaths(description).size() > kMostPictureFiles) std::abort();
    for (const EffectGroup& group : description.Groups) {
      if (!group.Files || !group.Files->Book) continue;
      const Flipbook& book = *group.Files->Book;
      if (book.Frames < 1 || book.Frames > book.Columns * book.Rows) std::abort();
      for (const double age : {0.0, 0.5, 59.9}) {
        const int32_t frame = FlipbookFrame(book, book.Frames - 1, age, 1.0);
        if (frame < 0 || frame >= book.Frames) std::abort();
      }
    }
  } else if (error.Reason.empty() || error.File != "Modeles/Effets/F5.toml") {
    std::abort();
  }
  return 0;
}
