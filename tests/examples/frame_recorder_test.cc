/*
 * Feeds hand-made frames to a FrameRecorder and checks what it takes, refuses, counts and writes.
 * Each frame goes in through OnCaptureData, and the results are read back from a statistics
 * snapshot, the limit flag and, in one test, the file on disk. A table then checks
 * FrameFitsDescription by itself, pairing a format and size with a byte count.
 */
#include "frame_recorder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace q17_example {
namespace {

// A 4x2 YUY2 frame is 16 bytes; the first byte tells frames apart.
std::vector<uint8_t> Frame(uint8_t tag, size_t length = 16) {
  std::vector<uint8_t> bytes(length, 0);
  // A length of 0 gives an empty vector, where writing bytes[0] would be undefined.
  if (!bytes.empty()) bytes[0] = tag;
  return bytes;
}
const VideoCaptureCapability kYuy2 = {4, 2, 0, VideoType::YUY2, false};

TEST(ExampleFrameRecorder, TakesFramesThatFitAndRefusesTheOthers) {
  // With a limit of 0 the recorder never reports its limit as reached, even after a frame; with a
  // null file, frames are only counted.
  FrameRecorder recorder(0, nullptr);
  std::vector<uint8_t> good = Frame(1);
  std::vector<uint8_t> short_frame = Frame(2, 15);
  EXPECT_EQ(recorder.OnCaptureData(good.data(), good.size(), kYuy2, 0), 0);
  EXPECT_EQ(recorder.OnCaptureData(short_frame.data(), short_frame.size(), kYuy2, 0), -1);
  // A null pointer with a fitting length and a good pointer with length 0 are tried separately, so
  // each must be refused for its own reason.
  EXPECT_EQ(recorder.OnCaptureData(nullptr, 16, kYuy2, 0), -1);
  EXPECT_EQ(recorder.OnCaptureData(good.data(), 0, kYuy2, 0), -1);
  const StatisticsSnapshot s = recorder.statistics().Snapshot();
  EXPECT_EQ(s.frames, 1);
  EXPECT_EQ(s.rejected, 3);
  EXPECT_EQ(s.bytes, 16u);
  EXPECT_FALSE(recorder.limit_reached());
}

TEST(ExampleFrameRecorder, StopsTakingAtTheLimitAndWritesWhatItTook) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("q17_frame_recorder_" + std::to_string(getpid()) + ".raw");
  RawFrameFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path.string(), &error)) << error;
  // The recorder is given a pointer to the file, which is declared first and so outlives it.
  FrameRecorder recorder(2, &file);
  std::vector<uint8_t> frames[] = {Frame('a'), Frame('b', 15), Frame('c'), Frame('d')};
  // With a limit of 2, 'a' is taken, 'b' is refused as a byte short, 'c' reaches the limit, and
  // 'd' counts neither as a frame nor as rejected.
  for (std::vector<uint8_t>& f : frames) recorder.OnCaptureData(f.data(), f.size(), kYuy2, 0);
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(recorder.limit_reached());
  const StatisticsSnapshot s = recorder.statistics().Snapshot();
  EXPECT_EQ(s.frames, 2);
  EXPECT_EQ(s.rejected, 1);
  std::ifstream in(path, std::ios::binary);
  const std::string written(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  // The refused frame and the one past the limit are not in the file.
  ASSERT_EQ(written.size(), 32u);
  EXPECT_EQ(written[0], 'a');
  EXPECT_EQ(written[16], 'c');
}

TEST(ExampleFrameRecorder, ArrivalTimesAreMeasuredFromTheRecordersStart) {
  FrameRecorder recorder(0, nullptr);
  std::vector<uint8_t> good = Frame(1);
  // Readings of the recorder's own clock on both sides of the call bracket the arrival, so no
  // sleep or tolerance is needed.
  const int64_t before = recorder.ElapsedMicros();
  recorder.OnCaptureData(good.data(), good.size(), kYuy2, 42);
  const int64_t after = recorder.ElapsedMicros();
  const StatisticsSnapshot s = recorder.statistics().Snapshot();
  EXPECT_GE(s.first_arrival_us, before);
  EXPECT_LE(s.first_arrival_us, after);
  EXPECT_EQ(s.first_capture_time, 42);
}

struct FitCase {
  VideoCaptureCapability capability;
  size_t length;
  bool fits;
};
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << "type " << static_cast<int>(c.capability.type) << " " << c.capability.width << "x" << c.capability.height
      << ", " << c.length << " bytes";
}

class ExampleFitsDescription : public testing::TestWithParam<FitCase> {};

TEST_P(ExampleFitsDescription, ByTheFormatsFixedLength) {
  // The spare byte keeps data() non-null even for a length of 0; the function is still told the
  // length from the table.
  const std::vector<uint8_t> bytes(GetParam().length + 1, 0);
  EXPECT_EQ(FrameFitsDescription(bytes.data(), GetParam().length, GetParam().capability), GetParam().fits);
}

// Fixed lengths follow from the size: I420 640x480x3/2 = 460800, RGB24 640x480x3 = 921600, UYVY
// 720x480x2 = 691200. MJPEG is compressed, so 12345 bytes pass. INT32_MIN has no positive
// counterpart in 32 bits and must be refused, while a width of -4 counts as 4: 4x2x2 = 16.
INSTANTIATE_TEST_SUITE_P(
    Table, ExampleFitsDescription,
    testing::Values(FitCase{{640, 480, 0, VideoType::I420, false}, 460800, true},
                    FitCase{{640, 480, 0, VideoType::I420, false}, 460801, false},
                    // Bottom-up RGB rows come with a negative height.
                    FitCase{{640, -480, 0, VideoType::RGB24, false}, 921600, true},
                    FitCase{{640, INT32_MIN, 0, VideoType::RGB24, false}, 921600, false},
                    FitCase{{1280, 720, 0, VideoType::MJPEG, false}, 12345, true},
                    FitCase{{1280, 720, 0, VideoType::Unknown, false}, 1, true},
                    FitCase{{720, 480, 0, VideoType::UYVY, true}, 691200, true},
                    FitCase{{-4, 2, 0, VideoType::YUY2, false}, 16, true}));

}  // namespace
}  // namespace q17_example
