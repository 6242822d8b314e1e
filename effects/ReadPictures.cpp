// Pictures of your own and flipbooks (docs/effect-files.md, the section of that name): the
// shown picture by name or path, the picture that sizes the quad, picture files and their paths,
// flipbooks and their start frames.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/MessageText.h"
#include "effects/ReadSections.h"
#include "particles/Effets.h"

namespace effect_reading {

namespace {

std::string pictureList() {
  std::string list;
  for (const char* name : TEffets::PictureNames())
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

GroupPictures& filesOf(EffectGroup& group) {
  if (!group.Files) group.Files = std::make_shared<GroupPictures>();
  return *group.Files;
}

// A path relative to the effect file's folder, or absolute; the file itself is read later.
PictureFile pictureFile(Reading& reading, const toml::node& node, const std::string& name,
                        const std::string& path) {
  constexpr size_t kLongestPath = 4096;
  if (const size_t nul = path.find('\0'); nul != std::string::npos) {
    Fail(node.source(), Named(name) + " holds a NUL character (\\0) after " +
                            QuoteForMessage(path.substr(0, nul)) +
                            ", which no file name can hold");
  }
  if (path.empty() || path.size() > kLongestPath) {
    Fail(node.source(), Named(name) + " must be one of the fifteen pictures (" + pictureList() +
                            ") or the path of a picture file, at most " +
                            std::to_string(kLongestPath) + " bytes");
  }
  namespace fs = std::filesystem;
  const fs::path given(path);
  std::string whole = (given.is_absolute() ? given : fs::path(reading.File()).parent_path() / given)
                          .lexically_normal();
  if (whole.find('/') == std::string::npos) whole = "./" + whole;  // a path, never a name
  std::vector<std::string>& named = reading.PictureFiles();
  if (std::find(named.begin(), named.end(), whole) == named.end()) {
    if (named.size() == kMostPictureFiles) {
      Fail(node.source(), "more than " + std::to_string(kMostPictureFiles) +
                              " picture files in one effect file");
    }
    named.push_back(whole);
  }
  return PictureFile{whole, node.source().begin.line, node.source().begin.column, nullptr};
}

// Frames are whole: { random = [k, k + 1] } can only draw k, and the way to draw k or k + 1
// is [k, k + 2], not the 'between' of the other fields, which a frame does not take.
void refuseSingleFrame(const toml::node& node, const std::string& name) {
  const toml::node* draw = node.as_table()->get("random");
  const toml::array* pair = draw ? draw->as_array() : nullptr;
  if (!pair || pair->size() != 2 || !(*pair)[0].is_integer() || !(*pair)[1].is_integer()) return;
  const int64_t low = (*pair)[0].as_integer()->get();
  const int64_t high = (*pair)[1].as_integer()->get();
  if (high - low != 1 || low < 0 || low > INT32_MAX - 2) return;
  Fail(draw->source(),
       Named(name) + " = { random = [" + std::to_string(low) + ", " + std::to_string(high) +
           "] } can only draw frame " + std::to_string(low) + " (high is excluded); for frame " +
           std::to_string(low) + " or " + std::to_string(high) + " write { random = [" +
           std::to_string(low) + ", " + std::to_string(low + 2) + "] }");
}

// A frame number, { random = [low, high] } or "random": from the book's first frame to its last.
void readStartFrame(Reading& reading, const toml::node& node, Flipbook& book) {
  EffectField row = Row("picture.start_frame");
  row.Limits.High = static_cast<long double>(book.Frames - 1);
  const std::string name = row.Name;
  if (node.is_integer()) {
    book.StartFrame.Fixed = static_cast<long double>(reading.ReadWhole(node, row));
  } else if (const auto* text = node.as_string(); text && text->get() == "random") {
    reading.Draws().push_back({name, node.source(), &book.StartFrame, EffectDraw{0, book.Frames}});
  } else if (node.is_table()) {
    refuseSingleFrame(node, name);
    reading.ReadDrawn(node, row, book.StartFrame);
  } else {
    Fail(node.source(),
         "'picture.start_frame' must be a frame number, "
         "{ random = [low, high] } or \"random\"");
  }
}

}  // namespace

void ReadShownPicture(Reading& reading, const toml::table& table, EffectGroup& group) {
  const toml::node& node = reading.Need(table, "picture");
  if (const toml::table* parts = node.as_table()) {
    if (parts->contains("choose")) {
      ReadChoices(reading, *parts, group);  // Shape and direction's
      group.Picture = group.Choices.front().Files ? 0 : group.Choices.front().Picture;
      return;
    }
    ReadFlipbook(reading, *parts, group);
    group.Picture = 0;
    return;
  }
  if (!node.is_string()) {
    Fail(node.source(),
         "'picture' must be a picture's name or path in quotes, or a flipbook "
         "{ file = \"...\", columns = c, rows = r, fps = f }");
  }
  group.Picture = ReadPictureOrFile(reading, node, "picture", group, &GroupPictures::Shown);
}

size_t ReadSizingPicture(Reading& reading, const toml::node& node, EffectGroup& group) {
  const size_t index =
      ReadPictureOrFile(reading, node, "size.picture", group, &GroupPictures::Sizing);
  if (group.Files) group.Files->SizeGiven = true;
  return index;
}

size_t ReadPictureOrFile(Reading& reading, const toml::node& node, const std::string& name,
                         EffectGroup& group, PictureFile GroupPictures::*slot) {
  const auto* text = node.as_string();
  if (!text) Fail(node.source(), Named(name) + " must be a picture's name or path in quotes");
  const auto& names = TEffets::PictureNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (text->get() == names[i]) return i;
  }
  (filesOf(group).*slot) = pictureFile(reading, node, name, text->get());
  return 0;
}

// { file = "...", columns = c, rows = r, frames = n, fps = f or over_life = true,
//   loop = false, start_frame = k, { random = [low, high] } or "random" }
void ReadFlipbook(Reading& reading, const toml::table& table, EffectGroup& group) {
  Reading::OnlyKeys(table, FieldKeys(FieldScope::Group, "picture"), "picture.");
  GroupPictures& files = filesOf(group);
  Flipbook& book = files.Book.emplace();
  const toml::node& file = reading.Need(table, "file", "picture.");
  if (!file.is_string()) Fail(file.source(), "'picture.file' must be a picture's path in quotes");
  files.Shown = pictureFile(reading, file, "picture.file", file.as_string()->get());
  book.Columns = static_cast<int32_t>(
      reading.ReadWhole(reading.Need(table, "columns", "picture."), Row("picture.columns")));
  book.Rows = static_cast<int32_t>(
      reading.ReadWhole(reading.Need(table, "rows", "picture."), Row("picture.rows")));
  book.Frames = book.Columns * book.Rows;
  if (const toml::node* n = table.get("frames")) {
    EffectField frames = Row("picture.frames");  // up to the grid's, not the table's 4096
    frames.Limits.High = static_cast<long double>(book.Frames);
    book.Frames = static_cast<int32_t>(reading.ReadWhole(*n, frames));
  }
  const toml::node* fps = table.get("fps");
  if (const toml::node* n = table.get("over_life")) {
    book.OverLife = reading.ReadFlag(*n, Row("picture.over_life"));
  }
  if (book.OverLife && fps) {
    Fail(fps->source(), "'picture' takes 'fps' or 'over_life = true', not both");
  }
  if (!book.OverLife && !fps) {
    Fail(table.source(), "'picture' needs 'fps' (frames a second) or 'over_life = true'");
  }
  if (fps) book.Fps = reading.ReadNumber(*fps, Row("picture.fps"));
  // Every frame once over the life ends on the last: from a start frame it holds there
  // rather than wrap back to the first frames, unless the file asks for the wrap.
  book.Loop = !book.OverLife;
  if (const toml::node* n = table.get("loop")) {
    book.Loop = reading.ReadFlag(*n, Row("picture.loop"));
  }
  if (const toml::node* n = table.get("start_frame")) readStartFrame(reading, *n, book);
}

}  // namespace effect_reading
