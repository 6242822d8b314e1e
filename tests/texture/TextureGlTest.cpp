#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/HeadlessGl.h"
#include "tests/texture/Support.h"
#include "tools/encoders/Encoders.h"

namespace {

Picture gradient(int width, int height) {
  Picture p;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      p.push_back({uint8_t(x * 60), uint8_t(y * 60), uint8_t(x + y), uint8_t(255 - x)});
  }
  return p;
}

GLuint boundTexture() {
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return static_cast<GLuint>(name);
}

struct LevelSize {
  GLint width = 0, height = 0;
  bool operator==(const LevelSize&) const = default;
  friend void PrintTo(const LevelSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
  }
};

LevelSize levelSize(GLint level) {
  LevelSize size;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &size.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &size.height);
  return size;
}

Picture readBack(GLint level = 0) {
  const LevelSize size = levelSize(level);
  Bytes bytes(static_cast<size_t>(size.width) * size.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  Picture out;
  for (size_t i = 0; i < bytes.size(); i += 4)
    out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
  return out;
}

class TextureOnGl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gl.ok()) << gl.error(); }
  HeadlessGl gl{16, 16};
  TempDir dir;
};

TEST_F(TextureOnGl, GenTextureUploadsTheBufferAndLeavesItBound) {
  const Picture picture = gradient(4, 4);
  TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(4, 4, picture)));
  EXPECT_EQ(t.TextureID, 0u);  // the owner uploads
  t.GenTexture();
  ASSERT_NE(t.TextureID, 0u);
  EXPECT_EQ(boundTexture(), t.TextureID);
  EXPECT_EQ(readBack(), picture);
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_NE(t.Data, nullptr);  // the buffer stays after the upload
}

TEST_F(TextureOnGl, SecondGenTextureReplacesTheFirstName) {
  TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(2, 2, gradient(2, 2))));
  t.GenTexture();
  const GLuint first = t.TextureID;
  ASSERT_TRUE(glIsTexture(first));
  t.GenTexture();
  ASSERT_NE(t.TextureID, 0u);
  EXPECT_TRUE(glIsTexture(t.TextureID));
  // The first name was deleted: GL either handed it out again or no longer knows it.
  if (t.TextureID != first) {
    EXPECT_FALSE(glIsTexture(first));
  }
}

TEST_F(TextureOnGl, FailedLoadMakesNoTextureAndBindKeepsTheBoundOne) {
  TGLTexture good(dir.Write("a.tga", TgaLoadingAsIs(2, 2, gradient(2, 2))));
  good.GenTexture();
  TGLTexture bad(dir.Write("b.tga", Bytes{0, 0, 10}));
  bad.GenTexture();
  EXPECT_EQ(bad.TextureID, 0u);
  bad.Bind();
  EXPECT_EQ(boundTexture(), good.TextureID);

  // A reload that fails keeps the earlier texture, which Bind still binds.
  const GLuint name = good.TextureID;
  EXPECT_FALSE(good.LoadImage(dir.path() / "missing.tga"));
  good.GenTexture();
  EXPECT_EQ(good.TextureID, name);
  glBindTexture(GL_TEXTURE_2D, 0);
  good.Bind();
  EXPECT_EQ(boundTexture(), name);
}

// The size fields are public; an upload trusting them would read past the buffer.
TEST_F(TextureOnGl, GenTextureUploadsNothingWhenTheSizeDoesNotFitTheBuffer) {
  const struct {
    const char* what;
    void (*change)(TGLTexture&);
  } cases[] = {
      {"taller", [](TGLTexture& t) { t.Height = 1000; }},
      {"wider", [](TGLTexture& t) { t.Width = 3; }},
      {"smaller", [](TGLTexture& t) { t.Width = 1; }},
      {"negative", [](TGLTexture& t) { t.Height = -2; }},
      {"pixels elsewhere", [](TGLTexture& t) { t.Data = t.Pixels + 4; }},
  };
  for (const auto& c : cases) {
    TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(2, 2, gradient(2, 2))));
    c.change(t);
    t.GenTexture();
    EXPECT_EQ(t.TextureID, 0u) << c.what;
  }
}

TEST_F(TextureOnGl, DestructorDeletesTheName) {
  GLuint name = 0;
  {
    TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(2, 2, gradient(2, 2))));
    t.GenTexture();
    name = t.TextureID;
    ASSERT_TRUE(glIsTexture(name));
  }
  EXPECT_FALSE(glIsTexture(name));
}

// GLU scales a picture to the nearest powers of two and builds every smaller level; a plain
// upload would keep 2 x 3 and one level. Three rows of red 0, 90 and 180 spread over four rows
// keep their ends and step evenly, and each smaller level averages pairs of rows.
TEST_F(TextureOnGl, PicturesOfOtherSidesAreScaledAndMipmappedByGlu) {
  auto rows = [](std::initializer_list<uint8_t> reds) {
    Picture p;
    for (uint8_t red : reds) p.insert(p.end(), 2, Rgba{red, 20, 30, 255});
    return p;
  };
  TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(2, 3, rows({0, 90, 180}))));
  t.GenTexture();
  EXPECT_EQ(levelSize(0), (LevelSize{2, 4}));
  EXPECT_EQ(readBack(0), rows({0, 60, 120, 180}));
  EXPECT_EQ(levelSize(1), (LevelSize{1, 2}));
  EXPECT_EQ(readBack(1), (Picture{{30, 20, 30, 255}, {150, 20, 30, 255}}));
  EXPECT_EQ(levelSize(2), (LevelSize{1, 1}));
  EXPECT_EQ(readBack(2), (Picture{{90, 20, 30, 255}}));
}

// A picture whose sides are powers of two reaches the GL a band of rows at a time as GLU's
// upload gives it in one: the same size and texels, whatever the bands. Other sides are left to
// GLU, which scales them.
TEST_F(TextureOnGl, RowsGivenInBandsMakeTheTextureGluMakes) {
  const std::string file = dir.Write("a.tga", TgaLoadingAsIs(8, 4, gradient(8, 4)));
  TGLTexture whole(file);
  whole.GenTexture();
  const Picture expected = readBack();
  for (const int32_t band : {1, 3, 4, 100}) {
    SCOPED_TRACE(band);
    TGLTexture banded(file);
    int32_t row = 0, calls = 0;
    while (row < banded.Height && calls < 10) {
      row = banded.UploadRows(row, band);
      ++calls;
    }
    EXPECT_EQ(calls, (4 + band - 1) / band);
    ASSERT_NE(banded.TextureID, 0u);
    glBindTexture(GL_TEXTURE_2D, banded.TextureID);
    EXPECT_EQ(levelSize(0), (LevelSize{8, 4}));
    EXPECT_EQ(readBack(), expected);
  }
  TGLTexture odd(dir.Write("b.tga", TgaLoadingAsIs(3, 4, gradient(3, 4))));
  EXPECT_EQ(odd.UploadRows(0, 4), 0) << "3 x 4: left to GLU";
  EXPECT_EQ(odd.TextureID, 0u);
}

}  // namespace
