#include "api/video/video_frame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>

#include "api/video/i420_frame_buffer.h"
#include "tests/support/child_process.h"

namespace q17 {
namespace {

TEST(CapturedFrameBuilderTest, BuildsAFrameWithTheBuilderValues) {
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(640, 480, 640, 320, 320);
  {
    CapturedFrameBuilder builder;
    builder.SetBuffer(buffer).SetRtpTimestamp(0).SetTimestampMillis(1234).SetRotation(90);
    EXPECT_FALSE(buffer->HasSingleReference());  // the builder holds one
    {
      const CapturedFrame frame = builder.Build();
      EXPECT_EQ(1234000, frame.timestamp_us());
      EXPECT_EQ(90, frame.rotation());
      EXPECT_EQ(0, frame.capture_time());
      EXPECT_EQ(0u, frame.rtp_timestamp());
      EXPECT_EQ(0, frame.id());
      EXPECT_FALSE(frame.color_space().has_value());
      EXPECT_EQ(nullptr, frame.attachment());
      EXPECT_EQ(0, frame.update_rect().left);
      EXPECT_EQ(0, frame.update_rect().top);
      EXPECT_EQ(640, frame.update_rect().width);
      EXPECT_EQ(480, frame.update_rect().height);
      EXPECT_EQ(buffer.get(), frame.GetFrameBuffer().get());
    }
  }
  EXPECT_TRUE(buffer->HasSingleReference());  // builder and frame gave their references back
}

TEST(CapturedFrameBuilderTest, TimestampIsMicrosecondsIn64Bits) {
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(2, 2, 2, 1, 1);
  const CapturedFrame frame = CapturedFrameBuilder().SetBuffer(buffer).SetTimestampMillis(int64_t{1} << 40).Build();
  EXPECT_EQ((int64_t{1} << 40) * 1000, frame.timestamp_us());
}

TEST(CapturedFrameBuilderTest, SecondBufferReplacesTheFirst) {
  RefPtr<I420FrameBuffer> first = CreateI420FrameBuffer(2, 2, 2, 1, 1);
  RefPtr<I420FrameBuffer> second = CreateI420FrameBuffer(4, 4, 4, 2, 2);
  CapturedFrameBuilder builder;
  builder.SetBuffer(first).SetBuffer(second);
  EXPECT_TRUE(first->HasSingleReference());
  EXPECT_FALSE(second->HasSingleReference());
  builder.SetBuffer(second);  // the same buffer again keeps exactly one reference for the builder
  second->AddRef();
  EXPECT_EQ(1, second->Release());
  const CapturedFrame frame = builder.Build();
  EXPECT_EQ(4, frame.width());
}

TEST(CapturedFrameBuilderTest, RotationIsStoredUnchecked) {
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(2, 2, 2, 1, 1);
  for (FrameRotation rotation : {45, -90, 360, 271}) {
    EXPECT_EQ(rotation, CapturedFrameBuilder().SetBuffer(buffer).SetRotation(rotation).Build().rotation());
  }
}

TEST(CapturedFrameTest, CaptureTimeIsSetOnTheFrame) {
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(2, 2, 2, 1, 1);
  CapturedFrame frame = CapturedFrameBuilder().SetBuffer(buffer).Build();
  frame.set_capture_time(-77);
  EXPECT_EQ(-77, frame.capture_time());
}

TEST(CapturedFrameBuilderTest, BuildWithoutBufferEndsTheProcessWithTheReport) {
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    SetLastError(0);
    CapturedFrameBuilder().Build();
  });
  EXPECT_TRUE(child.signalled);
  EXPECT_EQ(SIGABRT, child.signal);
  EXPECT_EQ(
      "\n\n#\n# Fatal error in: ../../api/video/video_frame, line 68\n# last system error: 0\n"
      "# Check failed: video_frame_buffer_ != nullptr\n# ",
      child.err);
}

}  // namespace
}  // namespace q17
