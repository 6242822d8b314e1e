#include "tools/filmstrip/WholeFiles.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

std::string temporaryName(const std::string& path) {
  return path + ".part-" + std::to_string(::getpid());
}

void removeAll(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const std::string& path : paths) std::filesystem::remove(path, ignored);
}

}  // namespace

bool WriteWholeFiles(const std::vector<PendingFile>& files, std::string& error) {
  std::vector<std::string> written;
  for (const PendingFile& file : files) {
    const std::string part = temporaryName(file.Path);
    written.push_back(part);
    if (!file.Write(part, error)) {
      for (size_t at; (at = error.find(part)) != std::string::npos;)
        error.replace(at, part.size(), file.Path);
      removeAll(written);
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code problem;
    std::filesystem::rename(written[i], files[i].Path, problem);
    if (problem) {
      error = files[i].Path + ": cannot write it (" + problem.message() + ")";
      removeAll({written.begin() + static_cast<long>(i), written.end()});
      return false;
    }
  }
  return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) error = path + ": cannot write it";
  return ok;
}
