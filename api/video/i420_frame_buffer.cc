#include "api/video/i420_frame_buffer.h"

#include <atomic>

#include "base/global_spin_lock.h"
#include "base/memory/aligned_malloc.h"

namespace q17 {
namespace {

constexpr size_t kBufferAlignment = 64;

// The block of the last large buffer released, kept for the next buffer of the same size. The
// frames of one capture all have one size, and the Windows heap maps a block this large afresh
// for every allocation and unmaps it on release, so each frame would fault in and zero its pages
// again: for a 1920x1080 frame ten times the cost of its conversion. Smaller blocks come from
// the heap's own free lists and are not kept.
constexpr size_t kSmallestRecycledBlock = 256 * 1024;
std::atomic<int32_t> g_recycledLock{0};
void* g_recycledBlock = nullptr;  // guarded by g_recycledLock
size_t g_recycledBytes = 0;       // guarded by g_recycledLock

// The bytes of the block of a picture, in 64 bits; 0 when its planes would not fit in a 32-bit
// length (or the picture is empty), so that it gets no block rather than a wrapped, too-small one.
size_t BlockBytes(int32_t height, int32_t stride_y, int32_t stride_u, int32_t stride_v) {
  const int64_t chroma_rows = (static_cast<int64_t>(height) + 1) / 2;
  const int64_t bytes = int64_t{stride_y} * height + (int64_t{stride_u} + stride_v) * chroma_rows;
  return bytes > 0 && bytes <= INT32_MAX ? static_cast<size_t>(bytes) : 0;
}

uint8_t* TakeBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes >= kSmallestRecycledBlock) {
    GlobalSpinLock hold(&g_recycledLock);
    if (g_recycledBlock != nullptr && g_recycledBytes == bytes) {
      void* block = g_recycledBlock;
      g_recycledBlock = nullptr;
      g_recycledBytes = 0;
      return static_cast<uint8_t*>(block);
    }
  }
  return static_cast<uint8_t*>(AlignedMalloc(bytes, kBufferAlignment));
}

void GiveBackBlock(uint8_t* block, size_t bytes) {
  if (block != nullptr && bytes >= kSmallestRecycledBlock) {
    void* replaced;
    {
      GlobalSpinLock hold(&g_recycledLock);
      replaced = g_recycledBlock;
      g_recycledBlock = block;
      g_recycledBytes = bytes;
    }
    AlignedRelease(replaced);
    return;
  }
  AlignedRelease(block);
}

}  // namespace

I420FrameBuffer::I420FrameBuffer(int32_t width, int32_t height, int32_t stride_y, int32_t stride_u,
                                 int32_t stride_v)
    : _width(width),
      _height(height),
      _strideY(stride_y),
      _strideU(stride_u),
      _strideV(stride_v),
      // A picture too large for a 32-bit length has null planes, which the converter refuses.
      _data(TakeBlock(BlockBytes(height, stride_y, stride_u, stride_v))) {}

I420FrameBuffer::~I420FrameBuffer() { GiveBackBlock(_data, BlockBytes(_height, _strideY, _strideU, _strideV)); }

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
