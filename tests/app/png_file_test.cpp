/*
 * Checks that pictures are saved as numbered PNG files that never replace an existing one, and
 * that failures are reported as a FileError. Each test works in a directory of its own, saves a
 * small known picture and then looks at the returned path, the pixels decoded again or what the
 * directory holds.
 */
#include "app/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "io/file_error.h"

namespace gaitlab {
namespace {

namespace fs = std::filesystem;

// A 3 x 2 picture whose every pixel differs, so that a flip or a shifted row
// shows.
RgbImage sample() {
    RgbImage image{3, 2, {}};
    // The 18 bytes run from 1 to 171 in steps of 10, so none repeats and none overflows a byte.
    for (int i = 0; i < 3 * 2 * 3; ++i)
        image.pixels.push_back(static_cast<std::uint8_t>(10 * i + 1));
    return image;
}

// Decoded by libpng's own reader, independently of the writer's calls.
RgbImage readBack(const fs::path& path) {
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call. Any failure returns an empty picture, which cannot equal the sample.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it:
    // 3 * 2 pixels of 3 bytes make 18.
    png.format = PNG_FORMAT_RGB;
    RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return {};
    return image;
}

class PngFileTest : public ::testing::Test {
  protected:
    PngFileTest() {
        // The process number keeps test programs running side by side apart; clearing the
        // directory first removes what an earlier process with the same number may have left.
        dir = fs::temp_directory_path() / ("png_file_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~PngFileTest() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(PngFileTest, WritesTheFirstFreeNumberAndReadsBackTheSamePixels) {
    const std::string first = saveNewPng(sample(), dir.string(), "gaitlab");
    EXPECT_EQ(first, (dir / "gaitlab-0001.png").string());
    const std::string second = saveNewPng(sample(), dir.string(), "gaitlab");
    EXPECT_EQ(second, (dir / "gaitlab-0002.png").string());
    const RgbImage back = readBack(second);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, sample().pixels);
}

TEST_F(PngFileTest, NeverTouchesAnExistingFile) {
    { std::ofstream(dir / "gaitlab-0001.png") << "keep me"; }
    const std::string written = saveNewPng(sample(), dir.string(), "gaitlab");
    EXPECT_EQ(written, (dir / "gaitlab-0002.png").string());
    std::ifstream kept(dir / "gaitlab-0001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// The message must hold the full path that was tried, number included, and the missing directory
// must not be created.
TEST_F(PngFileTest, AMissingDirectoryIsAnErrorNamingThePath) {
    try {
        saveNewPng(sample(), (dir / "absent").string(), "gaitlab");
        ADD_FAILURE() << "a picture was saved";
    } catch (const FileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("absent/gaitlab-0001.png: "), std::string::npos) << message;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PngFileTest, AnEmptyPictureIsRefused) {
    EXPECT_THROW(saveNewPng(RgbImage{}, dir.string(), "gaitlab"), FileError);
    EXPECT_TRUE(fs::is_empty(dir));
}

// Linux's /dev/full opens normally but refuses each write as if the disk were full. So small a
// picture can sit in stdio's buffer, so writePng has to see the failure itself before it returns.
TEST_F(PngFileTest, AFullDiskLeavesNoFileBehind) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    try {
        writePng(full, sample(), "/dev/full");
        ADD_FAILURE() << "a full disk took the picture";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("/dev/full: ", 0), 0u) << error.what();
    }
    // writePng leaves the stream open even when it throws, so closing it is the caller's task.
    std::fclose(full);
}

}  // namespace
}  // namespace gaitlab
