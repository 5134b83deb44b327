// A reference-counted planar 4:2:0 picture: Y, then U, then V, in one 64-byte-aligned block;
// chroma planes have half the rows and columns, rounded up.
#pragma once

#include <cstdint>

#include "base/reference_counted.h"

namespace q17 {

// The slot order of this class is fixed.
class I420FrameBuffer {
 public:
  enum Kind : int32_t { kI420 = 1 };

  virtual void AddRef() const = 0;
  virtual int32_t Release() const = 0;
  virtual ~I420FrameBuffer();
  virtual int32_t BufferKind() const;
  virtual int32_t Width() const;
  virtual int32_t Height() const;
  // A new reference to this buffer, which the caller releases.
  virtual I420FrameBuffer* AcquireI420();
  // This buffer, without a reference.
  virtual const I420FrameBuffer* I420View() const;
  virtual int32_t ChromaPlaneWidth() const;
  virtual int32_t ChromaPlaneHeight() const;
  virtual int32_t YStride() const;
  virtual int32_t UStride() const;
  virtual int32_t VStride() const;
  virtual const uint8_t* YPlane() const;
  virtual const uint8_t* UPlane() const;
  virtual const uint8_t* VPlane() const;
  virtual bool HasSingleReference() const = 0;

  uint8_t* MutableYPlane();
  uint8_t* MutableUPlane();
  uint8_t* MutableVPlane();

 protected:
  I420FrameBuffer(int32_t width, int32_t height, int32_t stride_y, int32_t stride_u, int32_t stride_v);

 private:
  int32_t _width;
  int32_t _height;
  int32_t _strideY;
  int32_t _strideU;
  int32_t _strideV;
  uint8_t* _data;
};

// A new buffer with uninitialised pixels; the caller owns its one reference. Validates nothing:
// a zero byte count gives null planes.
RefPtr<I420FrameBuffer> CreateI420FrameBuffer(int32_t width, int32_t height, int32_t stride_y,
                                              int32_t stride_u, int32_t stride_v);

}  // namespace q17
