/*
 * Exercises the texture cache against real PNG files in a temporary directory. The tests cover
 * three things: one entry however a path is written, eviction under a byte budget, and refusal of
 * damaged or oversized files with a message that names them. Whether an image may be evicted
 * depends on the shared pointers the tests hold, so the order in which they are taken and reset
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <unistd.h>  // Required for: getpid

#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

namespace pl {
namespace {

namespace fs = std::filesystem;

class TextureCacheTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("polyloop-texturecache-" + std::to_string(::getpid()));
  void SetUp() override {
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir / "materials");
  }
  void TearDown() override { fs::remove_all(dir); }
  // An 8 x 8 PNG (256 bytes decoded) at dir/name.
  std::string png(const std::string& name) {
    Image image;
    image.width = image.height = 8;
    image.pixels.assign(64, Color32{10, 20, 30, 255});
    std::string err;
    EXPECT_TRUE(writePng((dir / name).string(), image, &err)) << err;
    return (dir / name).string();
  }
};

TEST_F(TextureCacheTest, OneEntryPerFileHoweverItsNameIsSpelt) {
  TextureCache cache;
  const auto first = cache.load(png("materials/TapHint.png"), nullptr);
  ASSERT_TRUE(first);
  fs::create_symlink(dir / "materials/TapHint.png", dir / "link.png");
  // The directory "nowhere" is not created, so that spelling loads only if the path is tidied
  // before the file system sees it. The link instead has to be resolved on disk.
  for (const fs::path& spelling : {dir / "materials/./TapHint.png", dir / "nowhere/../materials/TapHint.png",
                                   dir / "materials//TapHint.png", dir / "link.png"}) {
    std::string err;
    EXPECT_EQ(cache.load(spelling.string(), &err), first) << spelling << " " << err;
  }
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytesHeld(), 256u);
}

TEST_F(TextureCacheTest, RoomIsMadeFromUnusedImagesAndWhatStillDoesNotFitIsRefused) {
  TextureCache cache(512);  // two 8 x 8 images
  // Both pointers stay alive on purpose: an image held outside the cache may not be evicted.
  auto a = cache.load(png("a.png"), nullptr), b = cache.load(png("b.png"), nullptr);
  ASSERT_TRUE(a && b);
  const std::string c = png("c.png");
  std::string err;
  EXPECT_EQ(cache.load(c, &err), nullptr) << "both images are in use";
  // Sizes are shown in whole KB, rounded up, so 256 bytes and 512 bytes both read as 1 KB.
  EXPECT_EQ(
      err,
      c + ": cannot load the image (8x8 pixels take 1 KB decoded; the images in use take 1 KB of the 1 KB budget)");
  // Drops the last use outside the cache, which makes a.png the one image that can give way to
  // c.png.
  a.reset();
  EXPECT_TRUE(cache.load(c, &err)) << err << " (a is unused and can go)";
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_LE(cache.bytesHeld(), cache.budgetBytes());
  EXPECT_EQ(cache.load((dir / "b.png").string(), nullptr), b) << "b was kept";
}

struct BadPng {
  const char* name;
  bool cutShort;                // the file stops half way, else:
  std::uint32_t width, height;  // written over the header's size
  const char* says;             // after "NAME: cannot read PNG ("
};
// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const BadPng& b, std::ostream* os) { *os << b.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BadPngs : public TextureCacheTest, public ::testing::WithParamInterface<BadPng> {};

// Refused from the header: nothing of the claimed size is allocated.
TEST_P(BadPngs, AreRefusedNamingTheFileAndTheSize) {
  std::string bytes;
  {
    std::ifstream in(png("materials/TapHint.png"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const BadPng& bad = GetParam();
  if (bad.cutShort) {
    bytes.resize(bytes.size() / 2);
  } else {
    for (int i = 0; i < 4; ++i) {
      // In a PNG the width is at byte 16 and the height at byte 20, high byte first: 60000 is
      // written as 00 00 EA 60. The header's checksum is left as it was.
      bytes[static_cast<std::size_t>(16 + i)] = static_cast<char>(bad.width >> (24 - 8 * i));
      bytes[static_cast<std::size_t>(20 + i)] = static_cast<char>(bad.height >> (24 - 8 * i));
    }
  }
  const std::string path = (dir / "bad.png").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  TextureCache cache;
  std::string err;
  EXPECT_EQ(cache.load(path, &err), nullptr);
  // A result of 0 from rfind at position 0 means the message starts with this text. Where says is
  // empty, only the part up to the bracket is checked.
  EXPECT_EQ(err.rfind(path + ": cannot read PNG (" + bad.says, 0), 0u) << err;
  EXPECT_EQ(cache.size(), 0u);
}

// 10000 x 10000 passes the limit per side but has 100000000 pixels, more than the 67108864 allowed
// in all.
INSTANTIATE_TEST_SUITE_P(
    TextureCache, BadPngs,
    ::testing::Values(BadPng{"SixtyThousandSquare", false, 60000, 60000, "60000x60000 pixels; at most 16384 on a side"},
                      BadPng{"FourBillionWide", false, 0xffffffffu, 1, "4294967295x1 pixels; at most 16384 on a side"},
                      BadPng{"TooManyPixelsInAll", false, 10000, 10000,
                             "10000x10000 pixels; at most 67108864 pixels in all"},
                      BadPng{"NoPixels", false, 0, 0, ""}, BadPng{"CutShort", true, 0, 0, ""}),
    [](const ::testing::TestParamInfo<BadPng>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pl
