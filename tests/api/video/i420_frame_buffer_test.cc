#include "api/video/i420_frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace q17 {
namespace {

struct LayoutCase {
  int32_t width, height, stride_y, stride_u, stride_v;
  ptrdiff_t u_offset, v_offset;
  int32_t chroma_width, chroma_height;
};

TEST(I420FrameBufferTest, PlanesFollowOneAnotherInOneAlignedBlock) {
  const LayoutCase cases[] = {
      {640, 480, 640, 320, 320, 307200, 384000, 320, 240},
      {3, 3, 3, 2, 2, 9, 13, 2, 2},
      {480, 640, 480, 240, 240, 307200, 384000, 240, 320},
      {5, 1, 8, 4, 4, 8, 12, 3, 1},  // strides wider than the picture
  };
  for (const LayoutCase& c : cases) {
    RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(c.width, c.height, c.stride_y, c.stride_u, c.stride_v);
    ASSERT_NE(nullptr, buffer->YPlane());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->YPlane()) % 64);
    EXPECT_EQ(c.u_offset, buffer->UPlane() - buffer->YPlane());
    EXPECT_EQ(c.v_offset, buffer->VPlane() - buffer->YPlane());
    EXPECT_EQ(c.chroma_width, buffer->ChromaPlaneWidth());
    EXPECT_EQ(c.chroma_height, buffer->ChromaPlaneHeight());
    EXPECT_EQ(c.width, buffer->Width());
    EXPECT_EQ(c.height, buffer->Height());
    EXPECT_EQ(c.stride_y, buffer->YStride());
    EXPECT_EQ(c.stride_u, buffer->UStride());
    EXPECT_EQ(c.stride_v, buffer->VStride());
    EXPECT_EQ(1, buffer->BufferKind());
    EXPECT_EQ(buffer->UPlane(), buffer->MutableUPlane());
    // The whole block is writable (AddressSanitizer reports any overrun).
    const ptrdiff_t last = c.v_offset + static_cast<ptrdiff_t>(c.stride_v) * ((c.height + 1) / 2) - 1;
    buffer->MutableYPlane()[0] = 1;
    buffer->MutableYPlane()[last] = 2;
  }
}

TEST(I420FrameBufferTest, EmptyOrOversizedPictureHasNullPlanes) {
  const struct {
    int32_t width, height, stride_y, stride_u, stride_v;
  } cases[] = {{640, 0, 640, 320, 320}, {0, 0, 0, 0, 0}, {65536, 65536, 65536, 32768, 32768}};
  for (const auto& c : cases) {
    RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(c.width, c.height, c.stride_y, c.stride_u, c.stride_v);
    EXPECT_EQ(nullptr, buffer->YPlane());
    EXPECT_EQ(nullptr, buffer->UPlane());
    EXPECT_EQ(nullptr, buffer->VPlane());
  }
}

TEST(I420FrameBufferTest, ReferencesAreCounted) {
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(4, 4, 4, 2, 2);
  EXPECT_TRUE(buffer->HasSingleReference());
  I420FrameBuffer* raw = buffer->AcquireI420();
  EXPECT_EQ(buffer.get(), raw);
  EXPECT_FALSE(buffer->HasSingleReference());
  EXPECT_EQ(buffer.get(), buffer->I420View());
  EXPECT_EQ(1, raw->Release());  // two references: not the last
  EXPECT_TRUE(buffer->HasSingleReference());
  I420FrameBuffer* last = buffer->AcquireI420();
  buffer.reset();
  EXPECT_EQ(0, last->Release());  // the last one destroys it (LeakSanitizer checks the block)
}

// A released large block serves the next buffer of the same size; a block still referenced is
// never handed out again, and another size gets a block of its own.
TEST(I420FrameBufferTest, TheLastReleasedLargeBlockServesTheNextBufferOfItsSize) {
  auto make1080p = [] { return CreateI420FrameBuffer(1920, 1080, 1920, 960, 960); };
  RefPtr<I420FrameBuffer> first = make1080p();
  const uint8_t* first_block = first->YPlane();
  RefPtr<I420FrameBuffer> held = make1080p();
  EXPECT_NE(first_block, held->YPlane()) << "a block in use was handed out twice";
  first.reset();
  RefPtr<I420FrameBuffer> other_size = CreateI420FrameBuffer(1280, 720, 1280, 640, 640);
  EXPECT_NE(first_block, other_size->YPlane());
  RefPtr<I420FrameBuffer> next = make1080p();
  EXPECT_EQ(first_block, next->YPlane());
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(next->YPlane()) % 64);
  // Written whole, so that AddressSanitizer sees the block is as large as the picture.
  memset(next->MutableYPlane(), 0x10, size_t{1920} * 1080 + 2 * size_t{960} * 540);
  EXPECT_NE(held->YPlane(), next->YPlane());
}

}  // namespace
}  // namespace q17
