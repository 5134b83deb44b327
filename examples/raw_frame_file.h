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

  // Creates or empties the file; false (with errno's text in *error) when it cannot. "-" is the
  // process's standard output (a copy of its descriptor, in binary mode, so that moving the
  // descriptor aside later leaves the frames where they go).
  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }
  // The frames go to standard output: "-", or a path naming the file standard output is.
  bool is_standard_output() const { return standard_output_; }

  // Appends the whole frame, or nothing: a frame that would pass the limit is skipped, and
  // after a failed write nothing more is written.
  void Write(const uint8_t* data, size_t length);

  // Flushes and closes; false when a write or the close failed.
  bool Close();

  int64_t frames_written() const { return frames_written_.load(std::memory_order_relaxed); }
  uint64_t bytes_written() const { return bytes_written_.load(std::memory_order_relaxed); }
  int64_t frames_skipped() const { return frames_skipped_.load(std::memory_order_relaxed); }
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // The system's reason for the failed write or close; empty while nothing failed.
  std::string error() const;

 private:
  const uint64_t limit_;
  std::FILE* file_ = nullptr;
  bool standard_output_ = false;
  int error_number_ = 0;  // written before failed_ is set, read after it is seen
  std::atomic<int64_t> frames_written_{0};
  std::atomic<uint64_t> bytes_written_{0};
  std::atomic<int64_t> frames_skipped_{0};
  std::atomic<bool> failed_{false};

  void Fail(int error_number);
};

}  // namespace q17_example
