#include "raw_frame_file.h"

#include <cerrno>
#include <cstring>

namespace q17_example {

RawFrameFile::~RawFrameFile() { Close(); }

bool RawFrameFile::Open(const std::string& path, std::string* error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  frames_written_ = 0;
  bytes_written_ = 0;
  frames_skipped_ = 0;
  failed_ = false;
  return true;
}

void RawFrameFile::Write(const uint8_t* data, size_t length) {
  if (file_ == nullptr || failed_.load(std::memory_order_relaxed)) return;
  const uint64_t written = bytes_written_.load(std::memory_order_relaxed);
  if (length > limit_ - written) {
    frames_skipped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) {
    failed_ = true;
    return;
  }
  bytes_written_.store(written + length, std::memory_order_relaxed);
  frames_written_.fetch_add(1, std::memory_order_relaxed);
}

bool RawFrameFile::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace q17_example
