#include "app/EffectFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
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
                         const Clock* clock)
    : folder_(std::move(folder)),
      watcher_(watcher),
      problem_(std::move(problem)),
      note_(std::move(note)),
      clock_(clock) {
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) load(key, Reading::AtStart);
}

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
  std::array<bool, kKeys> changed{};
  const auto pictureChanged = [&](const std::string& path) {
    if (!pictures_.Changed(path)) return;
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
}

// A file that is gone lets its key go; one that cannot be read or is wrong keeps the version
// before, if there was one.
void EffectFiles::load(int32_t key, Reading reading) {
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
  const PictureTally others = boundPictures(key);
  if (!LoadEffectPictures(effect, path, pictures_, error, &others)) {
    if (binding.Effect) {
      const std::vector<std::string> kept = PicturePaths(*binding.Effect);
      pictures.insert(pictures.end(), kept.begin(), kept.end());
      std::sort(pictures.begin(), pictures.end());
      pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    }
    binding.Pictures = std::move(pictures);
    watchPictures();
    if (clock_ && reading == Reading::AfterChange) {  // the picture may be half written
      binding.ReadAgainAt = clock_->Now() + kSettleSeconds;
      return;
    }
    binding.Problem = error.Describe();
    problem_(binding.Problem);
    return;
  }
  note_(name + " plays " + path + " (" + summary(effect) + ")");
  binding.Effect = std::move(effect);
  binding.Problem.clear();
  binding.Pictures = std::move(pictures);
  watchPictures();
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
