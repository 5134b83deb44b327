/*
 * Feeds frames with made-up lengths and times into the statistics and checks the totals in the
 * snapshot, then the rate and mean size computed from it. RecordFrame takes the length, the
 * description, the capture time and the arrival time in microseconds. The table tests fill a
 * snapshot by hand to reach the arithmetic directly. The last test takes snapshots while another
 * thread is still recording.
 */
#include "capture_statistics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace q17_example {
namespace {

const VideoCaptureCapability kYuy2 = {1280, 720, 0, VideoType::YUY2, false};
const VideoCaptureCapability kMjpeg = {640, 480, 0, VideoType::MJPEG, false};

// A capture time of 0 counts as none. A single nonzero time sets the flag, and a later 0 does not
// clear it.
TEST(ExampleCaptureStatistics, CaptureTimesOfZeroOnlyAreNoCaptureTimes) {
  CaptureStatistics statistics;
  statistics.RecordFrame(4, kYuy2, 0, 1);
  statistics.RecordFrame(4, kYuy2, 0, 2);
  EXPECT_FALSE(statistics.Snapshot().any_capture_time);
  statistics.RecordFrame(4, kYuy2, 5, 3);
  statistics.RecordFrame(4, kYuy2, 0, 4);
  EXPECT_TRUE(statistics.Snapshot().any_capture_time);
}

TEST(ExampleCaptureStatistics, NothingRecorded) {
  CaptureStatistics statistics;
  const StatisticsSnapshot s = statistics.Snapshot();
  EXPECT_EQ(s.frames, 0);
  // With no frames both functions answer 0 instead of dividing by zero.
  EXPECT_EQ(FramesPerSecond(s), 0);
  EXPECT_EQ(BytesPerFrame(s), 0u);
}

TEST(ExampleCaptureStatistics, CountsLengthsTimesAndTheLastDescription) {
  CaptureStatistics statistics;
  statistics.RecordFrame(200, kYuy2, 7, 1000);
  // Counted apart: frames stays at 3 and the byte total is not touched.
  statistics.RecordRejected();
  statistics.RecordFrame(100, kYuy2, 8, 101000);
  statistics.RecordFrame(301, kMjpeg, 9, 201000);
  const StatisticsSnapshot s = statistics.Snapshot();
  EXPECT_EQ(s.frames, 3);
  EXPECT_EQ(s.rejected, 1);
  EXPECT_EQ(s.bytes, 601u);
  // The smallest frame is the middle one, so taking the first or last length would not pass.
  EXPECT_EQ(s.min_length, 100u);
  EXPECT_EQ(s.max_length, 301u);
  EXPECT_EQ(s.first_capture_time, 7);
  EXPECT_EQ(s.last_capture_time, 9);
  EXPECT_TRUE(s.any_capture_time);
  EXPECT_EQ(s.first_arrival_us, 1000);
  EXPECT_EQ(s.last_arrival_us, 201000);
  // Size and format follow the most recent frame, not the two YUY2 frames before it.
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.type, VideoType::MJPEG);
  // Two intervals in 0.2 s.
  EXPECT_DOUBLE_EQ(FramesPerSecond(s), 10.0);
  // 601 / 3 = 200.33
  EXPECT_EQ(BytesPerFrame(s), 200u);
}

// A row gives the snapshot's inputs and the expected results. The rate is (frames - 1) * 1000000 /
// (last_us - first_us), but 0 for fewer than three frames or no elapsed time. The mean size is
// rounded to the nearest whole byte.
struct RateCase {
  int64_t frames;
  int64_t first_us;
  int64_t last_us;
  uint64_t bytes;
  double fps;
  uint64_t bytes_per_frame;
};
// GoogleTest finds this by its name and uses it to show the row in failure messages.
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.frames << " frames in " << (c.last_us - c.first_us) << " us, " << c.bytes << " bytes";
}

class ExampleArithmetic : public testing::TestWithParam<RateCase> {};

TEST_P(ExampleArithmetic, FramesPerSecondAndBytesPerFrame) {
  StatisticsSnapshot s;
  s.frames = GetParam().frames;
  s.first_arrival_us = GetParam().first_us;
  s.last_arrival_us = GetParam().last_us;
  s.bytes = GetParam().bytes;
  EXPECT_DOUBLE_EQ(FramesPerSecond(s), GetParam().fps);
  EXPECT_EQ(BytesPerFrame(s), GetParam().bytes_per_frame);
}

// The last row's byte total exceeds a signed 32-bit integer, so it shows that the mean is computed
// in 64 bits: 3686400000 / 4 = 921600000.
INSTANTIATE_TEST_SUITE_P(Table, ExampleArithmetic,
                         testing::Values(RateCase{1, 5, 5, 10, 0, 10},            // one frame: no rate
                                         RateCase{2, 5, 5, 10, 0, 5},             // no time between them
                                         RateCase{31, 0, 1000000, 31, 30, 1},     // 30 intervals in 1 s
                                         RateCase{3, 0, 3000000, 5, 2.0 / 3, 2},  // 5/3 rounds to 2
                                         RateCase{2, 0, 1, 3, 0, 2},              // two frames: no rate; 1.5 rounds up
                                         RateCase{2, 0, 100000, 2, 0, 1},         // nor with time between them
                                         RateCase{3, 0, 1, 3, 2e6, 1},            // three: two intervals
                                         RateCase{4, 0, 1000, 3686400000ull, 3000, 921600000ull}));

// The streaming thread records while the host's thread reads: every snapshot is a count that the
// writer reached, never one ahead of the bytes it has recorded, and the last one is exact.
TEST(ExampleCaptureStatistics, ReadWhileRecorded) {
  CaptureStatistics statistics;
  constexpr int64_t kFrames = 20000;
  std::thread writer([&statistics] {
    // The index serves as both times, so the final values must be 19999.
    for (int64_t i = 0; i < kFrames; ++i) statistics.RecordFrame(4, kYuy2, i, i);
  });
  int64_t previous = 0;
  // Ends with the first snapshot that shows every frame.
  while (previous < kFrames) {
    const StatisticsSnapshot s = statistics.Snapshot();
    ASSERT_GE(s.frames, previous);
    ASSERT_LE(s.frames, kFrames);
    // Bytes may run ahead of the count but not behind it: 10 frames with 44 bytes is fine, 11
    // frames with 40 is not. This needs the bytes to be visible no later than the frame that
    // brought them.
    ASSERT_GE(s.bytes, static_cast<uint64_t>(s.frames) * 4);
    previous = s.frames;
  }
  writer.join();
  const StatisticsSnapshot s = statistics.Snapshot();
  // After the join nothing is being recorded, so the totals must be exact and not just bounded.
  EXPECT_EQ(s.bytes, static_cast<uint64_t>(kFrames) * 4);
  EXPECT_EQ(s.last_capture_time, kFrames - 1);
  EXPECT_EQ(s.last_arrival_us, kFrames - 1);
}

}  // namespace
}  // namespace q17_example
