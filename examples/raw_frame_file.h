// The file the raw frames go to, one after the other as the library delivered them. Written
// on the streaming thread, so each write is one frame and the file has a size limit: the
// capture never waits on an ever-growing file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace q17_example {

constexpr uint64_t kDefaultOutputLimit = 256ull << 20;

class RawFrameFile {
 public:
  explicit RawFrameFile(uint64_t limit_bytes = kDefaultOutputLimit) : limit_(limit_bytes) {}
  ~RawFrameFile();
  RawFrameFile(const RawFrameFile&) = delete;
  RawFrameFile& operator=(const RawFrameFile&) = delete;

  // Creates or empties the file; false (with errno's text in *error) when it cannot.
  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }

  // Appends the whole frame, or nothing: a frame that would pass the limit is skipped, and
  // after a failed write nothing more is written.
  void Write(const uint8_t* data, size_t length);

  // Flushes and closes; false when a write or the close failed.
  bool Close();

  int64_t frames_written() const { return frames_written_.load(std::memory_order_relaxed); }
  uint64_t bytes_written() const { return bytes_written_.load(std::memory_order_relaxed); }
  int64_t frames_skipped() const { return frames_skipped_.load(std::memory_order_relaxed); }
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

 private:
  const uint64_t limit_;
  std::FILE* file_ = nullptr;
  std::atomic<int64_t> frames_written_{0};
  std::atomic<uint64_t> bytes_written_{0};
  std::atomic<int64_t> frames_skipped_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace q17_example
