#include "app/EffectFiles.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "effects/FilePictures.h"

namespace {

// "F5.toml" to 5; 0 for any other name.
int32_t keyOfName(const std::string& name) {
  for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
    if (name == EffectFiles::KeyName(key) + ".toml") return key;
  }
  return 0;
}

std::string summary(const EffectDescription& effect) {
  const size_t groups = effect.Groups.size();
  return std::to_string(groups) + (groups == 1 ? " group, " : " groups, ") +
         std::to_string(effect.ParticleCount()) + " particles";
}

}  // namespace

EffectFiles::EffectFiles(std::string folder, FolderWatcher& watcher, Report problem, Report note)
    : folder_(std::move(folder)),
      watcher_(watcher),
      problem_(std::move(problem)),
      note_(std::move(note)) {
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) load(key);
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

// A saved picture is forgotten by the cache before any file is read again, so that every
// file naming it reads the new version, once.
void EffectFiles::Refresh() {
  std::set<int32_t> keys;
  const auto pictureChanged = [&](const std::string& path) {
    pictures_.Forget(path);
    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
      const auto& used = bindings_[static_cast<size_t>(key - kFirstKey)].Pictures;
      if (std::binary_search(used.begin(), used.end(), path)) keys.insert(key);
    }
  };
  for (const std::string& name : watcher_.Changed()) {
    if (name.empty()) {
      for (int32_t key = kFirstKey; key <= kLastKey; ++key) keys.insert(key);
    } else if (name.find('/') != std::string::npos) {
      pictureChanged(name);
    } else if (const int32_t key = keyOfName(name); key != 0) {
      keys.insert(key);
    } else {
      // A picture kept in the effect folder itself, beside the files that name it.
      pictureChanged((std::filesystem::path(folder_) / name).lexically_normal().string());
    }
  }
  for (const int32_t key : keys) load(key);
}

// A file that is gone lets its key go; one that cannot be read or is wrong keeps the version
// before, if there was one.
void EffectFiles::load(int32_t key) {
  Binding& binding = bindings_[static_cast<size_t>(key - kFirstKey)];
  const std::string path = FileOf(key);
  const std::string name = KeyName(key);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    const bool wasBound = binding.Effect.has_value() || !binding.Problem.empty();
    binding = Binding{};
    watchPictures();
    if (wasBound) note_(name + " plays nothing: " + path + " is gone");
    return;
  }
  EffectDescription effect;
  EffectFileError error;
  if (!LoadEffectFile(path, effect, error)) {
    binding.Problem = error.Describe();
    problem_(binding.Problem);
    return;
  }
  std::vector<std::string> pictures = PicturePaths(effect);
  if (!LoadEffectPictures(effect, path, pictures_, error)) {
    if (binding.Effect) {
      const std::vector<std::string> kept = PicturePaths(*binding.Effect);
      pictures.insert(pictures.end(), kept.begin(), kept.end());
      std::sort(pictures.begin(), pictures.end());
      pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    }
    binding.Pictures = std::move(pictures);
    watchPictures();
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
