// The pictures the inspector offers for a picture field: the fifteen built in, then the picture
// files in the effect file's folder, named as the file names them (beside it).
#pragma once

#include <string>
#include <vector>

// The picture files (.png, .jpg, .jpeg, .tga, .bmp, any case) in the folder of the effect file
// at effectPath, by name, sorted; at most kMostPictureFiles, and none when the folder cannot be
// read.
constexpr size_t kMostPictureFiles = 200;
std::vector<std::string> PictureFilesBeside(const std::string& effectPath);

// The fifteen, then those files.
std::vector<std::string> PictureChoices(const std::string& effectPath);
