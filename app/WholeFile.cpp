#include "app/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string because(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

}  // namespace

// Opened without waiting, so that a pipe named like the file is refused at once.
bool ReadWholeFile(const std::string& path, size_t limit, std::string& text, std::string& problem) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    problem = because("cannot read it", errno);
    return false;
  }
  problem.clear();
  std::string bytes;
  struct stat facts {};
  if (fstat(file, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    problem = "not a file";
  } else {
    bytes.resize(limit + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(file, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = because("cannot read it", errno);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (problem.empty() && got > limit) problem = "larger than " + std::to_string(limit) + " bytes";
  }
  close(file);
  if (!problem.empty()) return false;
  text = std::move(bytes);
  return true;
}

bool SaveWholeFile(const std::string& path, const std::string& text, std::string& problem) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target = fs::canonical(path, error);
  if (error) target = path;
  struct stat facts {};
  const mode_t mode = stat(target.c_str(), &facts) == 0 ? facts.st_mode & 07777 : 0644;
  std::string temporary =
      (target.parent_path() /
       std::string(".").append(target.filename().string()).append(".inspector-XXXXXX"))
          .string();
  const int file = mkstemp(temporary.data());
  if (file < 0) {
    problem = because("cannot write beside it", errno);
    return false;
  }
  size_t put = 0;
  int failure = 0;
  while (failure == 0 && put < text.size()) {
    const ssize_t n = write(file, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : EIO;
    if (n > 0) put += static_cast<size_t>(n);
  }
  if (failure == 0 && fchmod(file, mode) != 0) failure = errno;
  if (close(file) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure == 0) return true;
  problem = because("cannot save it", failure);
  unlink(temporary.c_str());
  return false;
}
