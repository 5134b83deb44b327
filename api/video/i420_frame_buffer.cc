#include "api/video/i420_frame_buffer.h"

#include "base/memory/aligned_malloc.h"

namespace q17 {
namespace {

constexpr size_t kBufferAlignment = 64;

}  // namespace

I420FrameBuffer::I420FrameBuffer(int32_t width, int32_t height, int32_t stride_y, int32_t stride_u,
                                 int32_t stride_v)
    : _width(width), _height(height), _strideY(stride_y), _strideU(stride_u), _strideV(stride_v) {
  // Counted in 64 bits: a picture whose planes would not fit in a 32-bit length gets no block
  // (null planes, which the converter refuses) rather than a wrapped, too-small one.
  const int64_t chroma_rows = (static_cast<int64_t>(height) + 1) / 2;
  const int64_t bytes = int64_t{stride_y} * height + (int64_t{stride_u} + stride_v) * chroma_rows;
  _data = bytes > 0 && bytes <= INT32_MAX
              ? static_cast<uint8_t*>(AlignedMalloc(static_cast<size_t>(bytes), kBufferAlignment))
              : nullptr;
}

I420FrameBuffer::~I420FrameBuffer() { AlignedRelease(_data); }

int32_t I420FrameBuffer::BufferKind() const { return kI420; }
int32_t I420FrameBuffer::Width() const { return _width; }
int32_t I420FrameBuffer::Height() const { return _height; }

I420FrameBuffer* I420FrameBuffer::AcquireI420() {
  AddRef();
  return this;
}

const I420FrameBuffer* I420FrameBuffer::I420View() const { return this; }
int32_t I420FrameBuffer::ChromaPlaneWidth() const { return (Width() + 1) / 2; }
int32_t I420FrameBuffer::ChromaPlaneHeight() const { return (Height() + 1) / 2; }
int32_t I420FrameBuffer::YStride() const { return _strideY; }
int32_t I420FrameBuffer::UStride() const { return _strideU; }
int32_t I420FrameBuffer::VStride() const { return _strideV; }

const uint8_t* I420FrameBuffer::YPlane() const { return _data; }

const uint8_t* I420FrameBuffer::UPlane() const {
  return _data == nullptr ? nullptr : _data + static_cast<ptrdiff_t>(_strideY) * _height;
}

const uint8_t* I420FrameBuffer::VPlane() const {
  return _data == nullptr ? nullptr : UPlane() + static_cast<ptrdiff_t>(_strideU) * ((_height + 1) / 2);
}

uint8_t* I420FrameBuffer::MutableYPlane() { return const_cast<uint8_t*>(YPlane()); }
uint8_t* I420FrameBuffer::MutableUPlane() { return const_cast<uint8_t*>(UPlane()); }
uint8_t* I420FrameBuffer::MutableVPlane() { return const_cast<uint8_t*>(VPlane()); }

RefPtr<I420FrameBuffer> CreateI420FrameBuffer(int32_t width, int32_t height, int32_t stride_y,
                                              int32_t stride_u, int32_t stride_v) {
  return RefPtr<I420FrameBuffer>(
      new ReferenceCounted<I420FrameBuffer>(width, height, stride_y, stride_u, stride_v));
}

}  // namespace q17
