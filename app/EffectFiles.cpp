#include "app/EffectFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "effects/FilePictures.h"
#include "effects/MessageText.h"

namespace {

std::string summary(const EffectDescription& effect) {
  const size_t groups = effect.Groups.size();
  const int32_t particles = effect.ParticleCount();
  return std::to_string(groups) + (groups == 1 ? " group, " : " groups, ") +
         std::to_string(particles) + (particles == 1 ? " particle" : " particles") +
         (effect.MakesChildren() ? " and their children" : "");
}

// Whether the entry at path is there at all, as a file, a link (even one that leads nowhere),
// a folder or a pipe. An entry that cannot be looked at (a folder made unreadable) counts as
// there: only a file that is really gone lets its key go.
bool entryThere(const std::string& path, bool& linked) {
  struct stat facts {};
  linked = false;
  if (lstat(path.c_str(), &facts) == 0) {
    linked = S_ISLNK(facts.st_mode);
    return true;
  }
  return errno != ENOENT && errno != ENOTDIR;
}

// What a link that leads nowhere is told, or "" when it leads somewhere.
std::string deadLink(const std::string& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error) || error) return {};  // there, or a loop
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  if (error) return {};
  return path + ": a link to " + QuoteForMessage(target.string()) + ", which is not there";
}

}  // namespace

EffectFiles::EffectFiles(std::string folder, FolderWatcher& watcher, Report problem, Report note,
                         const Clock* clock, std::optional<TextureWork> ahead)
    : folder_(std::move(folder)),
      watcher_(watcher),
      problem_(std::move(problem)),
      note_(std::move(note)),
      clock_(clock),
      ahead_(ahead) {
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) load(key, Reading::AtStart);
}

EffectFiles::~EffectFiles() = default;

// Appended rather than built with operator+ on a literal, which GCC 12 warns about wrongly.
std::string EffectFiles::KeyName(int32_t key) {
  std::string name = "F";
  name += std::to_string(key);
  return name;
}

std::string EffectFiles::FileOf(int32_t key) const {
  return (std::filesystem::path(folder_) / (KeyName(key) + ".toml")).string();
}

// The watcher names a key's file by its name in the folder, and by its path when it is a
// link whose target changed; a picture by its path, or by its name when it lies beside the
// files. A picture whose bytes changed is forgotten by the cache before any file is read again,
// so that every file naming it reads the new version, once; one saved with the same bytes, or
// only touched, or named because its folder changed, rebinds nothing. Each key is read once
// however many ways it was named.
void EffectFiles::Refresh() {
  if (ahead_) left_ = *ahead_;
  advancePending();
  std::array<bool, kKeys> changed{};
  const auto pictureChanged = [&](const std::string& path) {
    if (!pictures_->Changed(path)) return;
    for (size_t k = 0; k < kKeys; ++k) {
      const auto& used = bindings_[k].Pictures;
      if (std::binary_search(used.begin(), used.end(), path)) changed[k] = true;
    }
  };
  for (const std::string& name : watcher_.Changed()) {
    bool named = false;
    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
      if (name.empty() || name == KeyName(key) + ".toml" || name == FileOf(key)) {
        changed[static_cast<size_t>(key - kFirstKey)] = true;
        named = true;
      }
    }
    if (named) continue;
    if (name.find('/') != std::string::npos) {
      pictureChanged(name);
    } else {
      pictureChanged((std::filesystem::path(folder_) / name).lexically_normal().string());
    }
  }
  const double now = clock_ ? clock_->Now() : 0;
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
    const size_t k = static_cast<size_t>(key - kFirstKey);
    if (changed[k]) {
      load(key, Reading::AfterChange);
    } else if (bindings_[k].ReadAgainAt >= 0 && now >= bindings_[k].ReadAgainAt) {
      load(key, Reading::Again);
    }
  }
  retryHeld();
  if (ahead_) spent_ = {ahead_->Bytes - left_.Bytes, ahead_->Textures - left_.Textures};
}

// A file that is gone lets its key go; one that cannot be read or is wrong keeps the version
// before, if there was one.
void EffectFiles::load(int32_t key, Reading reading) {
  if (pending_) {  // one read at a time: this one once it ends
    if (pending_->Key == key) {
      pending_->Again = true;
    } else {
      queued_[static_cast<size_t>(key - kFirstKey)] = reading;
    }
    return;
  }
  Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
  const std::string path = FileOf(key);
  const std::string name = KeyName(key);
  binding.ReadAgainAt = -1;
  bool linked = false;
  if (!entryThere(path, linked)) {
    watchLink(key, false);
    const bool wasBound = binding.Effect.has_value() || !binding.Problem.empty();
    binding = Binding{};
    watchPictures();
    if (wasBound) note_(name + " plays nothing: " + path + " is gone");
    return;
  }
  watchLink(key, linked);
  if (clock_ && unsettled(binding, path)) return;
  const FileStamp before = StampOf(path);
  EffectDescription effect;
  EffectFileError error;
  const bool read = LoadEffectFile(path, effect, error);
  if (clock_ && !(StampOf(path) == before)) {  // changed while read: neither bound nor told
    binding.ReadAgainAt = clock_->Now() + kSettleSeconds;
    return;
  }
  if (!read) {
    if (clock_ && reading == Reading::AfterChange) {
      binding.ReadAgainAt = clock_->Now() + kSettleSeconds;
      return;
    }
    const std::string dead = linked ? deadLink(path) : "";
    binding.Problem = dead.empty() ? error.Describe() : dead;
    problem_(binding.Problem);
    return;
  }
  std::vector<std::string> pictures = PicturePaths(effect);
  PictureTally beside = budgetBeside(key);
  if (ahead_ && reading != Reading::AtStart && !pictures.empty()) {
    auto pending = std::make_unique<Pending>();
    pending->Key = key;
    pending->How = reading;
    pending->Paths = pictures;
    pending->Beside = beside;
    pending->Kept = pictures_->Alive();
    // Pictures all read already (an edit of the file alone, as the panel makes): read in line,
    // and bound in this very frame when their textures are made too.
    if (std::all_of(pictures.begin(), pictures.end(),
                    [&](const std::string& picture) { return pictures_->Holds(picture); })) {
      PictureRead now;
      now.Read = LoadEffectPictures(effect, path, *pictures_, now.Error, &beside);
      now.Effect = std::move(effect);
      if (now.Read) pending->Uses = usesOf(now.Effect);
      pending->Done = std::move(now);
      pending_ = std::move(pending);
      advancePending();
      return;
    }
    // Both versions' pictures are watched meanwhile: a save of either is seen.
    std::vector<std::string> watched = pictures;
    if (binding.Effect) {
      const std::vector<std::string> kept = PicturePaths(*binding.Effect);
      watched.insert(watched.end(), kept.begin(), kept.end());
    }
    std::sort(watched.begin(), watched.end());
    watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
    binding.Pictures = std::move(watched);
    watchPictures();
    // A thread of its own, let go: a program that ends meanwhile does not wait for it. It
    // holds the cache it reads into; what it read is let go here, where the GL is.
    std::packaged_task<PictureRead()> task(
        [cache = pictures_, path, beside, effect = std::move(effect)]() mutable {
          PictureRead read;
          read.Read = LoadEffectPictures(effect, path, *cache, read.Error, &beside);
          read.Effect = std::move(effect);
          return read;
        });
    pending->Read = task.get_future();
    std::thread(std::move(task)).detach();
    pending_ = std::move(pending);
    return;
  }
  PictureRead now;
  now.Read = LoadEffectPictures(effect, path, *pictures_, now.Error, &beside);
  now.Effect = std::move(effect);
  if (now.Read && ahead_) {  // at start: the textures made whole before the first frame
    for (const TextureUse& use : usesOf(now.Effect)) {
      TextureWork all;
      use.Picture->Prepare(use.Columns, use.Rows, all);
    }
  }
  finish(key, reading, std::move(now), std::move(pictures), beside.HeldBytes());
}

void EffectFiles::finish(int32_t key, Reading reading, PictureRead read,
                         std::vector<std::string> pictures, uint64_t held) {
  Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
  const std::string path = FileOf(key);
  binding.WaitsForHeld = 0;
  if (!read.Read) {
    if (binding.Effect) {
      const std::vector<std::string> kept = PicturePaths(*binding.Effect);
      pictures.insert(pictures.end(), kept.begin(), kept.end());
      std::sort(pictures.begin(), pictures.end());
      pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    }
    binding.Pictures = std::move(pictures);
    watchPictures();
    binding.WaitsForHeld = held;
    if (clock_ && reading == Reading::AfterChange) {  // the picture may be half written
      binding.ReadAgainAt = clock_->Now() + kSettleSeconds;
      return;
    }
    binding.Problem = read.Error.Describe();
    problem_(binding.Problem);
    return;
  }
  note_(KeyName(key) + " plays " + path + " (" + summary(read.Effect) + ")");
  binding.Effect = std::move(read.Effect);
  binding.Problem.clear();
  binding.Pictures = std::move(pictures);
  watchPictures();
}

// The pending read's end: a file changed meanwhile is read again; one read whole has its
// textures made, at most ahead_'s work a frame, and binds once all are made.
void EffectFiles::advancePending() {
  if (pending_ && !pending_->Done) {
    if (pending_->Read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    pending_->Done = pending_->Read.get();
    if (pending_->Done->Read && !pending_->Again) pending_->Uses = usesOf(pending_->Done->Effect);
  }
  if (!pending_) {
    startQueued();
    return;
  }
  Pending& pending = *pending_;
  while (!pending.Again && !pending.Uses.empty()) {  // a use made already costs nothing
    const TextureUse& use = pending.Uses.back();
    const bool made = use.Picture->Prepare(use.Columns, use.Rows, left_);
    if (!made) break;
    pending.Uses.pop_back();
  }
  if (!pending.Again && !pending.Uses.empty()) return;
  const std::unique_ptr<Pending> ended = std::move(pending_);
  if (ended->Again) {
    queued_[static_cast<size_t>(ended->Key - kFirstKey)] = Reading::AfterChange;
  } else {
    finish(ended->Key, ended->How, std::move(*ended->Done), ended->Paths,
           ended->Beside.HeldBytes());
  }
  startQueued();
}

void EffectFiles::startQueued() {
  for (int32_t key = kFirstKey; key <= kLastKey && !pending_; ++key) {
    std::optional<Reading>& queued = queued_[static_cast<size_t>(key - kFirstKey)];
    if (!queued) continue;
    const Reading reading = *queued;
    queued.reset();
    load(key, reading);
  }
}

// A key refused while pictures that live particles showed filled the budget is read again once
// some of them are gone.
void EffectFiles::retryHeld() {
  for (int32_t key = kFirstKey; key <= kLastKey && !pending_; ++key) {
    const Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
    if (binding.WaitsForHeld > 0 && budgetBeside(key).HeldBytes() < binding.WaitsForHeld) {
      load(key, Reading::Again);
    }
  }
}

std::vector<EffectFiles::TextureUse> EffectFiles::usesOf(const EffectDescription& effect) {
  std::vector<TextureUse> uses;
  const auto add = [&](const GroupPictures& files) {
    if (files.Shown.Loaded) {
      if (files.Book) {
        uses.push_back({files.Shown.Loaded, files.Book->Columns, files.Book->Rows});
      } else {
        uses.push_back({files.Shown.Loaded, 0, 0});
      }
    }
    if (files.Trail.Loaded) uses.push_back({files.Trail.Loaded, 0, 0});
  };
  for (const EffectGroup& group : effect.Groups) {
    if (group.Files) add(*group.Files);
    for (const PictureChoice& choice : group.Choices) {
      if (choice.Files) add(*choice.Files);
    }
  }
  std::reverse(uses.begin(), uses.end());  // taken from the back, in the file's order
  return uses;
}

// Whether another program is writing the file now: then it is read again later, and not
// before, unless it has kept one stamp for kHeldSeconds (a program that keeps a file open).
bool EffectFiles::unsettled(Binding& binding, const std::string& path) {
  const double now = clock_->Now();
  if (!HeldForWriting(path)) {
    binding.HeldSince = -1;
    return false;
  }
  const FileStamp stamp = StampOf(path);
  if (binding.HeldSince < 0 || !(stamp == binding.Held)) {
    binding.Held = stamp;
    binding.HeldSince = now;
  }
  if (now - binding.HeldSince >= kHeldSeconds) return false;
  binding.ReadAgainAt = now + kSettleSeconds;
  return true;
}

PictureTally EffectFiles::boundPictures(int32_t except) const {
  PictureTally tally;
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
    const Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
    if (key != except && binding.Effect) tally.AddEffect(*binding.Effect);
  }
  return tally;
}

uint64_t EffectFiles::PictureBytes() const {
  return boundPictures(0).Bytes();
}

namespace {

// How many of the description's places hold the picture.
long holdsOf(const EffectDescription& effect, const CachedPicture* picture) {
  long holds = 0;
  const auto count = [&](const GroupPictures& files) {
    for (const PictureFile* file : {&files.Shown, &files.Sizing, &files.Trail}) {
      if (file->Loaded.get() == picture) ++holds;
    }
  };
  for (const EffectGroup& group : effect.Groups) {
    if (group.Files) count(*group.Files);
    for (const PictureChoice& choice : group.Choices) {
      if (choice.Files) count(*choice.Files);
    }
  }
  return holds;
}

}  // namespace

// A picture that no other key's version names, but that more hold than the bindings (live
// particles, their trails, the emitters and children of an earlier version), counts what it
// holds now: the key's own version lets it go on binding, those others do not.
PictureTally EffectFiles::budgetBeside(int32_t key) const {
  PictureTally tally = boundPictures(key);
  for (const std::shared_ptr<CachedPicture>& picture : pictures_->Alive()) {
    long others = picture.use_count() - 1;  // the list's own
    bool named = false;
    for (int32_t k = kFirstKey; k <= kLastKey; ++k) {
      const Binding& binding = bindings_[static_cast<size_t>(k - kFirstKey)];
      if (!binding.Effect) continue;
      const long holds = holdsOf(*binding.Effect, picture.get());
      others -= holds;
      if (k != key && holds > 0) named = true;
    }
    if (pending_ && pending_->Done) others -= holdsOf(pending_->Done->Effect, picture.get());
    if (others > 0 && !named) tally.AddHeld(*picture, picture->Bytes());
  }
  return tally;
}

uint64_t EffectFiles::HeldPictureBytes() const {
  return budgetBeside(0).HeldBytes();
}

void EffectFiles::watchPictures() {
  std::vector<std::string> wanted;
  for (const Binding& binding : bindings_) {
    wanted.insert(wanted.end(), binding.Pictures.begin(), binding.Pictures.end());
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (const std::string& path : watching_) {
    if (!std::binary_search(wanted.begin(), wanted.end(), path)) watcher_.Forget(path);
  }
  for (const std::string& path : wanted) {
    if (!std::binary_search(watching_.begin(), watching_.end(), path)) watcher_.WatchFile(path);
  }
  watching_ = std::move(wanted);
}

// A link's target is watched through the link, so that saving it reloads the key.
void EffectFiles::watchLink(int32_t key, bool linked) {
  if (linked) {
    watcher_.WatchFile(FileOf(key));
  } else {
    watcher_.Forget(FileOf(key));
  }
}

const EffectDescription* EffectFiles::Effect(int32_t key) const {
  if (key < kFirstKey || key > kLastKey) return nullptr;
  const Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
  return binding.Effect ? &*binding.Effect : nullptr;
}

const std::string& EffectFiles::Problem(int32_t key) const {
  static const std::string kNone;
  if (key < kFirstKey || key > kLastKey) return kNone;
  return bindings_[static_cast<size_t>(key - kFirstKey)].Problem;
}

std::vector<std::string> EffectFiles::Problems() const {
  std::vector<std::string> lines;
  for (const Binding& binding : bindings_) {
    if (!binding.Problem.empty()) lines.push_back(binding.Problem);
  }
  return lines;
}
