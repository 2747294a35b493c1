// Frames piped to the real ffmpeg become a video of exactly those frames at
// 60 fps; what cannot work is refused before any frame, and a failed or
// abandoned recording leaves the path as it was.
#include "app/video_recorder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "io/file_error.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

// Drives VideoRecorder from construction through addFrame to finish, then judges it by what is on
// disk. A good recording is read back with ffprobe, while refused, failed and abandoned ones are
// checked through the text of the error and the directory's contents. Counting every entry in the
// directory, not just looking for the video, also catches leftovers under other names. The
// recordings need ffmpeg to run, and the read-back needs ffprobe.
class VideoRecorderTest : public TempDirTest {
  protected:
    static std::string run(const std::string& command) {
        std::string out;
        // If the command cannot be started, the result is an empty string, so a comparison on it
        // fails instead of the test crashing.
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            ::pclose(pipe);
        }
        return out;
    }
    // "frames,duration" of the video's stream, as ffprobe counts them.
    static std::string probe(const std::string& path) {
        // The output is one key=value line per entry: width, height, nb_read_frames and then
        // duration. The path sits between single quotes, so it must not contain one itself.
        return run(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=nb_read_frames,width,height -show_entries format=duration -of "
            "default=noprint_wrappers=1 '" +
            path + "'");
    }
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries, whatever their names.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                      std::filesystem::directory_iterator()));
    }

};

std::vector<unsigned char> frame(int width, int height, int shade) {
    // Three bytes a pixel, all of the same value: 64 x 48 takes 9216 bytes. The cast comes first
    // so that the product is computed in size_t.
    return std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3,
                                      static_cast<unsigned char>(shade));
}

TEST_F(VideoRecorderTest, EveryFrameIsOneSixtiethOfASecond) {
    const std::string path = dir + "/v.mp4";
    {
        VideoRecorder recorder(path, false);
        // The shade grows with i, so that successive frames differ.
        for (int i = 0; i < 90; ++i)
            ASSERT_TRUE(recorder.addFrame(frame(64, 48, i).data(), 64, 48));
        EXPECT_FALSE(std::filesystem::exists(path));  // not before it is complete
        EXPECT_EQ(recorder.finish(), 0);
    }
    // 90 frames at 60 a second last 90 / 60 = 1.5 s.
    EXPECT_EQ(probe(path), "width=64\nheight=48\nnb_read_frames=90\nduration=1.500000\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(VideoRecorderTest, WhatCannotWorkIsRefusedBeforeAnyFrame) {
    std::ofstream(dir + "/old.mp4") << "old";
    struct Row {
        const char* why;
        std::string path;
    };
    const Row rows[] = {
        {"an existing video", dir + "/old.mp4"},
        {"a type it does not know", dir + "/v.txt"},
        {"no type at all", dir + "/v"},
        {"a missing directory", dir + "/missing/v.mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        try {
            VideoRecorder recorder(row.path, false);
            // Reached only if the constructor accepted the path. Either exception type counts as a
            // refusal, as long as its message names the path.
            ADD_FAILURE() << "accepted " << row.path;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(row.path), std::string::npos) << error.what();
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(row.path), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(entries(), 1u);
    std::ifstream old(dir + "/old.mp4");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(VideoRecorderTest, OverwriteReplacesOnlyOnceComplete) {
    const std::string path = dir + "/v.mkv";
    std::ofstream(path) << "old";
    VideoRecorder recorder(path, true);
    for (int i = 0; i < 12; ++i) recorder.addFrame(frame(32, 32, 9).data(), 32, 32);
    // Three bytes are the text "old": twelve frames in, the path still holds the former file.
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(recorder.finish(), 0);
    EXPECT_NE(probe(path).find("nb_read_frames=12"), std::string::npos);
}

// ffmpeg's own words stay off the terminal: the one line is ours, and ends
// with what ffmpeg said last.
TEST_F(VideoRecorderTest, AFailingEncoderIsOneLineAndLeavesNothing) {
    const std::string path = dir + "/v.mp4";
    VideoRecorder recorder(path, false);
    // libx264 takes no odd widths in yuv420p: ffmpeg fails at the first frame.
    ::testing::internal::CaptureStderr();
    bool accepted = true;
    for (int i = 0; i < 60 && accepted; ++i)
        accepted = recorder.addFrame(frame(33, 33, 0).data(), 33, 33);
    EXPECT_NE(recorder.finish(), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("gaitlab: ffmpeg failed (exit status ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(" frames: Error"), std::string::npos) << err;  // ffmpeg's reason
    EXPECT_NE(err.find("; " + path + " not written\n"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(entries(), 0u);
}

// A recording killed outright leaves its temporary; the next recording to
// the same path removes it, but not a running recording's, nor anything
// not of that naming.
TEST_F(VideoRecorderTest, ARecordingRemovesTemporariesThatKilledOnesLeft) {
    const std::string path = dir + "/v.mp4";
    const std::string killed = path + ".tmp.Ab3dE9";
    const std::string other = dir + "/w.mp4.tmp.Ab3dE9";
    const std::string longer = path + ".tmp.Ab3dE9x";
    for (const std::string& file : {killed, other, longer}) std::ofstream(file) << "partial";
    // A recording that is still going holds its temporary locked.
    VideoRecorder running(path, false);
    {
        VideoRecorder next(path, false);
        EXPECT_FALSE(std::filesystem::exists(killed));
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_TRUE(std::filesystem::exists(longer));
        // Two recordings' temporaries (both live), w's and the longer name.
        EXPECT_EQ(entries(), 4u);
        ::testing::internal::CaptureStderr();
    }
    ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(running.addFrame(frame(32, 32, 3).data(), 32, 32));
    EXPECT_EQ(running.finish(), 0);
    EXPECT_NE(probe(path).find("nb_read_frames=6"), std::string::npos);
}

TEST_F(VideoRecorderTest, AnAbandonedRecordingLeavesNothing) {
    const std::string path = dir + "/v.mp4";
    ::testing::internal::CaptureStderr();
    {
        VideoRecorder recorder(path, false);
        // There is no finish here: leaving the scope destroys the recorder, and its message must
        // come before the capture is read below.
        for (int i = 0; i < 5; ++i) recorder.addFrame(frame(32, 32, 0).data(), 32, 32);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not written"), std::string::npos) << err;
    EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace gaitlab
