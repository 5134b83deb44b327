// A small sink filter for the stand-in's tests: one input pin that accepts the video types it
// is told to, takes samples on the streaming thread and keeps what the test wants to see.
#pragma once

#include <dshow.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace q17_testing {

struct ReceivedFrame {
  std::vector<uint8_t> bytes;
  bool type_changed = false;
};

class TestSink : public IBaseFilter {
 public:
  // Accepts a type when `accept` says so (default: every video type).
  static TestSink* Create();

  virtual void SetAccept(std::function<bool(const AM_MEDIA_TYPE&)> accept) = 0;
  // Frames whose bytes are kept (the rest are only counted); default 0.
  virtual void KeepFrames(int count) = 0;
  // Called on the streaming thread for each sample before it is counted.
  virtual void OnSample(std::function<void()> hook) = 0;
  virtual bool WaitForFrames(long long count, int timeout_ms) = 0;
  virtual long long FrameCount() = 0;
  virtual std::vector<ReceivedFrame> Frames() = 0;
  virtual IPin* InputPin() = 0;  // borrowed
  virtual std::vector<std::string> Calls() = 0;  // "Pause", "Run", "Stop", "ReceiveConnection", ...
  virtual AM_MEDIA_TYPE ConnectionType() = 0;     // the caller frees its format block
};

}  // namespace q17_testing
