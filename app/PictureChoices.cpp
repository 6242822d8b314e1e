/*
 * Scans the effect file's own folder, not its subfolders, and puts what it finds after the
 * built-in names, leaving out a file whose name is already listed. Errors in reading the folder
 * shorten the list instead of throwing.
 */
#include "app/PictureChoices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "particles/Effets.h"

namespace {

namespace fs = std::filesystem;

bool isPicture(const fs::path& path) {
  std::string extension = path.extension().string();
  // tolower is undefined for a negative char, hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
         extension == ".tga" || extension == ".bmp";
}

}  // namespace

// A crowded folder is looked through only so far, and the names are kept bounded.
std::vector<std::string> PictureFilesBeside(const std::string& effectPath) {
  constexpr size_t kMostEntries = 10000;
  std::vector<std::string> names;
  std::error_code error;
  const fs::path folder = fs::path(effectPath).parent_path();
  // A bare file name has an empty parent path, which here means the current folder.
  fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
  // An entry whose type cannot be read is skipped, since a successful increment clears its error;
  // a failed open or step ends the loop.
  for (size_t seen = 0; !error && entry != fs::directory_iterator() && seen < kMostEntries;
       entry.increment(error), ++seen) {
    if (!entry->is_regular_file(error) || !isPicture(entry->path())) continue;
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Cut after the sort, so the names kept are the first in order.
  if (names.size() > kMostPictureFiles) names.resize(kMostPictureFiles);
  return names;
}

std::vector<std::string> PictureChoices(const std::string& effectPath) {
  std::vector<std::string> choices(TEffets::PictureNames().begin(), TEffets::PictureNames().end());
  for (const std::string& name : PictureFilesBeside(effectPath)) {
    if (std::find(choices.begin(), choices.end(), name) == choices.end()) choices.push_back(name);
  }
  return choices;
}
