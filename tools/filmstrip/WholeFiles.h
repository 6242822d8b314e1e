// Files written whole or not at all: each is written under a temporary name beside its place
// (its name and .part- and the process's number) and renamed onto it only once every file of
// the set is complete, so a full disk or a failed write leaves no half-written picture, nor a
// picture without its note. SIGINT and SIGTERM while they are written remove the temporary
// files before the program stops as the signal stops it; those of a run stopped harder
// (SIGKILL) are removed, and named on stderr, by the next run writing in their folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PendingFile {
  std::string Path;
  // Writes the whole file at the path it is given; false with error when it cannot.
  std::function<bool(const std::string& path, std::string& error)> Write;
};

// Removes the parts left in the set's folders by stopped runs (of the kinds of file it
// writes), writes every file under its temporary name, then renames them in order. On a
// failure the temporary files are removed, no file of the set is renamed, and error says
// which failed.
bool WriteWholeFiles(const std::vector<PendingFile>& files, std::string& error);

// A text file, checked after it is closed.
bool WriteText(const std::string& path, const std::string& text, std::string& error);
