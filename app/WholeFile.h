// A text file read and saved whole, as the inspector does with an effect file: read only when
// it is a plain file of at most the reader's bound; saved through a temporary file beside it
// and a rename, so that a reader sees the old text or the new and never half of one.
#pragma once

#include <string>

// False, with problem saying why, for a file that cannot be read, is not a plain file or is
// larger than limit bytes; text is then left as it was.
bool ReadWholeFile(const std::string& path, size_t limit, std::string& text, std::string& problem);

// Writes text to a temporary file in the file's folder and renames it over the file. A
// symbolic link stays a link: its target is the file saved. The file keeps its permissions.
// On failure the file is as it was, no temporary file is left, and problem says why.
bool SaveWholeFile(const std::string& path, const std::string& text, std::string& problem);
