/*
 * Reads the pictures that an effect description names, checks that flipbook grids fit them, and
 * picks the frame a particle shows at its age. LoadEffectPictures goes group by group: it loads
 * the files through the cache, adds them to two tallies and stops at the first fault or once the
 * budget is passed. In that last case countRest goes over the remaining groups, so that the
 * message can give the whole need or a lower bound. Show later uses the loaded frames at each
 * update.
 */
#include "effects/FilePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "effects/MessageText.h"
#include "particles/Packed.h"
#include "particles/Particule.h"
#include "texture/ReaderSupport.h"

namespace {

// A path in quotes on one line, whatever bytes it holds; longer than a name, since a path
// without its end would not say which picture.
std::string inQuotes(const std::string& text) {
  constexpr size_t kLongestPath = 120;
  std::string quoted = "'";  // appended: operator+ on a literal draws GCC 12's -Wrestrict
  quoted += EscapeForMessage(text, kLongestPath);
  quoted += '\'';
  return quoted;
}

// Returns false in every case, so a caller can fill the error and fail in one statement.
bool refuse(const PictureFile& picture, const std::string& file, std::string reason,
            EffectFileError& error) {
  error = EffectFileError{file, picture.Line, picture.Column, std::move(reason)};
  return false;
}

bool load(PictureFile& picture, const std::string& file, PictureCache& cache,
          EffectFileError& error) {
  // An empty path means that no file is named: that succeeds, and Loaded stays null.
  if (picture.Path.empty()) return true;
  std::string reason;
  picture.Loaded = cache.Load(picture.Path, reason);
  if (!picture.Loaded)
    return refuse(picture, file, "picture " + inQuotes(picture.Path) + ": " + reason, error);
  return true;
}

// A picture 256 wide splits into 8 columns of 32, while one 100 wide leaves 4 over. The size
// comparisons are there for a picture of no width or height, whose remainder is 0 as well. Columns
// and Rows must not be zero.
bool splits(const CachedPicture& picture, const Flipbook& book) {
  return picture.Width() % book.Columns == 0 && picture.Height() % book.Rows == 0 &&
         picture.Width() >= book.Columns && picture.Height() >= book.Rows;
}

// The group's own pictures and those of each picture it chooses from.
std::vector<GroupPictures*> picturesOf(const EffectGroup& group) {
  // The pointers lead into the description itself, and although the group is const its pictures
  // are not: the loaders write Loaded through them.
  std::vector<GroupPictures*> all;
  if (group.Files) all.push_back(group.Files.get());
  for (const PictureChoice& choice : group.Choices) {
    if (choice.Files) all.push_back(choice.Files.get());
  }
  return all;
}

bool loadGroup(GroupPictures& pictures, const std::string& File, PictureCache& Cache,
               EffectFileError& Error) {
  if (!load(pictures.Shown, File, Cache, Error) || !load(pictures.Sizing, File, Cache, Error) ||
      !load(pictures.Trail, File, Cache, Error)) {
    return false;
  }
  // Relies on a group with a Book naming its shown picture as a file, since load leaves Loaded
  // null for an empty path.
  if (pictures.Book && !splits(*pictures.Shown.Loaded, *pictures.Book)) {
    const CachedPicture& shown = *pictures.Shown.Loaded;
    return refuse(pictures.Shown, File,
                  "picture " + inQuotes(shown.Path()) + " is " + std::to_string(shown.Width()) +
                      " x " + std::to_string(shown.Height()) + " pixels, which " +
                      std::to_string(pictures.Book->Columns) + " columns and " +
                      std::to_string(pictures.Book->Rows) + " rows do not split into equal frames",
                  Error);
  }
  return true;
}

}  // namespace

// With 8 frames, Start 2, 10 frames a second and Age 0.75, steps is floor(7.5) = 7 and the sum 9:
// looped that is frame 1, held it is frame 7. With OverLife, Age 1 of a Lifetime of 4 gives 2
// steps, so frame 4.
int32_t FlipbookFrame(const Flipbook& Book, int32_t Start, double Age, double Lifetime) {
  const int32_t last = Book.Frames - 1;
  long double steps = 0;
  if (Book.OverLife) {
    steps = Lifetime > 0 ? std::floor(static_cast<long double>(Age) / Lifetime * Book.Frames) : 0;
    // Without this limit, Age equal to Lifetime would give a step count of Frames, and a looping
    // book would jump back to its start frame at the very end.
    steps = std::min<long double>(steps, last);  // the update that ends the life goes past it
  } else {
    steps = std::floor(static_cast<long double>(Age) * Book.Fps);
  }
  steps = std::max<long double>(steps, 0);
  // The sum stays a long double until it is held or wrapped, so a great age cannot overflow the
  // 32-bit result.
  if (!Book.Loop) return static_cast<int32_t>(std::min<long double>(Start + steps, last));
  return static_cast<int32_t>(std::fmod(Start + steps, static_cast<long double>(Book.Frames)));
}

template <typename Held>
void ParticlePicture::Show(Held& Particle) const {
  // Without frames the particle keeps the texture it has. The empty test also keeps size() - 1
  // below from wrapping round.
  if (!Frames || Frames->empty()) return;
  const auto frame =
      static_cast<size_t>(FlipbookFrame(Book, Start, Particle.Age, Particle.Lifetime));
  Particle.Texture = (*Frames)[std::min(frame, Frames->size() - 1)].get();
}

// The template's body is in this source file, so both kinds of particle are instantiated here for
// the other files to link against; a new kind needs its own line.
template void ParticlePicture::Show(TParticule&) const;
template void ParticlePicture::Show(PackedParticle&) const;

std::vector<std::string> PicturePaths(const EffectDescription& Description) {
  std::vector<std::string> paths;
  for (const EffectGroup& group : Description.Groups) {
    for (const GroupPictures* files : picturesOf(group)) {
      for (const PictureFile* picture : {&files->Shown, &files->Sizing, &files->Trail}) {
        if (!picture->Path.empty()) paths.push_back(picture->Path);
      }
    }
  }
  // unique drops only equal neighbours, so the sort must come first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

namespace {

// What the rest of the file asks of the pictures already read, counted without reading more:
// false when a later group names a picture not read yet.
bool countRest(EffectDescription& description, size_t from, PictureTally& own) {
  // Pictures of the groups before from, by path. The caller passes the index after the group it
  // has just loaded, so that group's pictures are found too.
  std::map<std::string, std::shared_ptr<CachedPicture>> read;
  for (size_t g = 0; g < from; ++g) {
    for (const GroupPictures* files : picturesOf(description.Groups[g])) {
      for (const PictureFile* picture : {&files->Shown, &files->Sizing, &files->Trail}) {
        if (picture->Loaded) read[picture->Path] = picture->Loaded;
      }
    }
  }
  bool all = true;
  for (size_t g = from; g < description.Groups.size(); ++g) {
    for (GroupPictures* files : picturesOf(description.Groups[g])) {
      for (PictureFile* picture : {&files->Shown, &files->Sizing, &files->Trail}) {
        if (picture->Path.empty()) continue;
        const auto found = read.find(picture->Path);
        if (found == read.end()) {
          // One picture not read is enough to make the total a lower bound, but the loop goes on
          // to count those that are known.
          all = false;
        } else {
          picture->Loaded = found->second;  // the description is let go once refused
        }
      }
      // A group whose grid does not split its picture is left out, as loadGroup would refuse it.
      if (!files->Book || !files->Shown.Loaded || splits(*files->Shown.Loaded, *files->Book)) {
        own.AddGroup(*files);
      }
    }
  }
  return all;
}

// The first of the two optional parts opens with "beside" and the second joins it with "and"; when
// only held is given, it takes "beside" itself.
std::string overBudget(uint64_t own, bool whole, uint64_t others, uint64_t held, uint64_t budget) {
  std::string reason = "its pictures need " + std::string(whole ? "" : "at least ") +
                       BytesInWords(own) + " in memory";
  if (others > 0) reason += " beside the " + BytesInWords(others) + " of the other bound files";
  if (held > 0) {
    reason += std::string(others > 0 ? " and" : " beside") + " the " + BytesInWords(held) +
              " of pictures that live particles still show";
  }
  reason += "; the budget for the pictures of all bound effect files is " + BudgetInWords(budget);
  if (held > 0) reason += "; it is read again once those particles are gone";
  return reason;
}

}  // namespace

bool LoadEffectPictures(EffectDescription& Description, const std::string& File,
                        PictureCache& Cache, EffectFileError& Error, const PictureTally* Bound,
                        uint64_t Budget) {
  // A copy, so the caller's tally is unchanged even when the load fails. all is held against the
  // budget, while own counts this file alone for the message.
  PictureTally all = Bound ? *Bound : PictureTally{};
  PictureTally own;
  for (size_t g = 0; g < Description.Groups.size(); ++g) {
    for (GroupPictures* files : picturesOf(Description.Groups[g])) {
      GroupPictures& pictures = *files;
      if (!loadGroup(pictures, File, Cache, Error)) return false;
      all.AddGroup(pictures);
      own.AddGroup(pictures);
      // Checked after each group, so reading goes past the budget by one group at most; a total
      // exactly equal to it passes.
      if (all.Bytes() > Budget) {
        const bool whole = countRest(Description, g + 1, own);
        const PictureFile& at = pictures.Shown.Path.empty() ? pictures.Sizing : pictures.Shown;
        const uint64_t held = Bound ? Bound->HeldBytes() : 0;
        // The bound total includes the held bytes, so they are taken out to be named apart: 100
        // bound with 30 held gives 70 for the others.
        const uint64_t others = Bound ? Bound->Bytes() - held : 0;
        return refuse(at, File, overBudget(own.Bytes(), whole, others, held, Budget), Error);
      }
    }
  }
  return true;
}
