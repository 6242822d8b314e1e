/*
 * Adds up what pictures cost in memory: uses are gathered in a map keyed by the picture object,
 * each entry is then priced from its uses, and the prices are summed. Because of that key, naming
 * a picture from several groups merges its uses into one entry. Pricing works on the sizes copied
 * when a group is added and does not go back to the picture.
 */
#include "effects/PictureBudget.h"

#include <algorithm>

#include "effects/FilePictures.h"
#include "texture/ReaderSupport.h"
#include "texture/TGLTexture.h"

namespace {

// GLU's rounding of a side to a power of two: 3 goes to 4, 5 to 4, 6 to 8, then halves until
// the side fits.
int64_t scaledSide(int64_t side) {
  if (side <= 1) return 1;
  int64_t power = 1;
  int64_t value = side;
  for (;;) {
    if (value == 1) break;
    // Halving drops the low bit, so the case of 3 is what rounds up: 6 becomes 3 with power 2 and
    // ends at 8, while 5 becomes 2, then 1, and ends at 4.
    if (value == 3) {
      power *= 4;
      break;
    }
    value >>= 1;
    power *= 2;
  }
  return std::min(power, kMostTextureSide);
}

}  // namespace

uint64_t MipmappedBytes(int64_t Width, int64_t Height) {
  if (Width < 1 || Height < 1) return 0;
  uint64_t w = static_cast<uint64_t>(scaledSide(Width));
  uint64_t h = static_cast<uint64_t>(scaledSide(Height));
  uint64_t bytes = 0;
  for (;;) {
    bytes += w * h * 4;
    // A side that reaches 1 stays there while the other goes on halving: 4 x 1 adds 16, 8 and 4
    // bytes, 28 in all.
    if (w == 1 && h == 1) break;
    w = std::max<uint64_t>(w / 2, 1);
    h = std::max<uint64_t>(h / 2, 1);
  }
  return bytes;
}

uint64_t TextureBytes(int64_t Width, int64_t Height) {
  if (Width < 1 || Height < 1) return 0;
  if (TGLTexture::PowersOfTwo(Width, Height)) {
    return uint64_t{4} * static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height);
  }
  return MipmappedBytes(Width, Height);
}

void PictureTally::AddGroup(const GroupPictures& Pictures) {
  const auto add = [&](const PictureFile& file) -> Uses* {
    if (!file.Loaded) return nullptr;
    Uses& uses = uses_[file.Loaded.get()];
    uses.Width = file.Loaded->Width();
    uses.Height = file.Loaded->Height();
    return &uses;
  };
  add(Pictures.Sizing);  // its pixels only: nothing draws it
  if (Uses* trail = add(Pictures.Trail)) trail->Whole = true;
  if (Uses* shown = add(Pictures.Shown)) {
    if (Pictures.Book) {
      // A set, so two groups that show the same grid add its frames once.
      shown->Grids.insert({Pictures.Book->Columns, Pictures.Book->Rows});
    } else {
      shown->Whole = true;
    }
  }
}

void PictureTally::AddEffect(const EffectDescription& Effect) {
  for (const EffectGroup& group : Effect.Groups) {
    if (group.Files) AddGroup(*group.Files);
    for (const PictureChoice& choice : group.Choices) {
      if (choice.Files) AddGroup(*choice.Files);
    }
  }
}

void PictureTally::AddHeld(const CachedPicture& Picture, uint64_t Bytes) {
  Uses& uses = uses_[&Picture];
  uses.Held = std::max(uses.Held, Bytes);
}

uint64_t PictureTally::named(const Uses& uses) {
  if (uses.Width < 1 || uses.Height < 1) return 0;  // only held
  uint64_t bytes = static_cast<uint64_t>(uses.Width) * static_cast<uint64_t>(uses.Height) * 4;
  if (uses.Whole) bytes += TextureBytes(uses.Width, uses.Height);
  for (const auto& [columns, rows] : uses.Grids) {
    if (columns < 1 || rows < 1) continue;
    // Whole division, as where the frames are cut: 100 pixels in 3 columns give frames 33 wide.
    bytes += static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) *
             TextureBytes(uses.Width / columns, uses.Height / rows);
  }
  return bytes;
}

uint64_t PictureTally::Bytes() const {
  uint64_t bytes = 0;
  // The larger, not the sum: what is held of a named picture is already part of what its groups
  // ask for.
  for (const auto& [picture, uses] : uses_) bytes += std::max(named(uses), uses.Held);
  return bytes;
}

uint64_t PictureTally::HeldBytes() const {
  uint64_t bytes = 0;
  for (const auto& [picture, uses] : uses_) {
    if (named(uses) == 0) bytes += uses.Held;
  }
  return bytes;
}

std::string BudgetInWords(uint64_t Bytes) {
  if (Bytes == kPictureBudgetBytes) return "1 GiB";
  return BytesInWords(Bytes);
}
