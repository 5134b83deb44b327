// The wrapper behind an exported VideoCapture, around a scripted capture module: what reaches the
// module through each slot of the exported virtual table, which frames reach the host's callback,
// the whole output record and the module's lifetime.
#include "export/video_capture_wrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/q17_video_capture.h"
#include "tests/export/virtual_slot.h"

namespace q17 {
namespace {

// A capture module that records each call and answers a distinct value per operation.
class ScriptedModule : public CaptureModule {
 public:
  explicit ScriptedModule(bool* destroyed) : _destroyed(destroyed) {}

  void RegisterCaptureDataCallbackFun(CaptureDataCallbackFun callback) override {
    calls.push_back("RegisterCaptureDataCallbackFun");
    dataCallback = std::move(callback);
  }
  void RegisterCaptureDataCallback(FrameSink* sink) override { calls.push_back("RegisterCaptureDataCallback"); }
  void DeregisterFrameSink() override { calls.push_back("DeregisterFrameSink"); }
  int32_t StartCapture(const VideoCaptureCapability& capability) override {
    calls.push_back("StartCapture");
    started = capability;
    return 21;
  }
  int32_t StopCapture() override {
    calls.push_back("StopCapture");
    return 22;
  }
  const char* CurrentDeviceId() const override {
    calls.push_back("CurrentDeviceId");
    return "scripted-device";
  }
  bool CaptureStarted() override {
    calls.push_back("CaptureStarted");
    return true;
  }
  int32_t GetRequestedCapability(VideoCaptureCapability& capability) override {
    calls.push_back("GetRequestedCapability");
    std::memcpy(&handedRecord, &capability, sizeof capability);
    if (requested.width != 0) capability = requested;
    return requestedResult;
  }
  int32_t SetFrameRotation(FrameRotation rotation) override {
    calls.push_back("SetFrameRotation:" + std::to_string(rotation));
    return 23;
  }
  bool SetRotationApplied(bool enable) override {
    calls.push_back(std::string("SetRotationApplied:") + (enable ? "1" : "0"));
    return true;
  }
  bool IsRotationApplied() override {
    calls.push_back("IsRotationApplied");
    return true;
  }
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow, HWND parentWindow) override {
    calls.push_back(std::string("CheckIfHasCrossbarBoxAndShow:") + deviceUniqueIdUTF8 + (bShow ? ":1" : ":0") +
                    (parentWindow == reinterpret_cast<HWND>(0x1234) ? ":window" : ":other"));
    return 24;
  }

  // Delivers one frame as IncomingFrame would after accepting it.
  int32_t Deliver(uint8_t* data, size_t length, const VideoCaptureCapability& capability, int64_t time) {
    return dataCallback ? dataCallback(data, length, capability, time) : 0;
  }

  mutable std::vector<std::string> calls;
  CaptureDataCallbackFun dataCallback;
  VideoCaptureCapability started{};
  VideoCaptureCapability requested{};
  int32_t requestedResult = 0;
  unsigned char handedRecord[sizeof(VideoCaptureCapability)] = {};

 protected:
  ~ScriptedModule() override { *_destroyed = true; }

 private:
  bool* _destroyed;
};

// Counts the frames the host receives and keeps the last one's arguments.
class CountingCallback : public RawFrameCallback {
 public:
  int32_t OnCaptureData(uint8_t* data, size_t length, const ::VideoCaptureCapability& capability,
                        int64_t captureTime) override {
    ++frames;
    lastData = data;
    lastLength = length;
    lastCapability = capability;
    lastTime = captureTime;
    return 7;
  }
  std::atomic<int> frames{0};
  uint8_t* lastData = nullptr;
  size_t lastLength = 0;
  ::VideoCaptureCapability lastCapability{};
  int64_t lastTime = 0;
};

class VideoCaptureWrapperTest : public testing::Test {
 protected:
  VideoCaptureWrapperTest() {
    auto* module = new ReferenceCounted<ScriptedModule>(&moduleDestroyed);
    this->module = module;
    RefPtr<CaptureModule> reference(module);
    capture = new VideoCaptureWrapper(std::move(reference));
  }
  ~VideoCaptureWrapperTest() override { VideoCapture::Destroy(capture); }

  int32_t DeliverFrame() {
    const VideoCaptureCapability frameCapability{640, -480, 0, VideoType::RGB24, false};
    return module->Deliver(frame, sizeof frame, frameCapability, 1234);
  }

  bool moduleDestroyed = false;
  ScriptedModule* module;
  VideoCapture* capture;
  CountingCallback callback;
  uint8_t frame[16] = {1, 2, 3};
};

TEST_F(VideoCaptureWrapperTest, EachSlotReachesTheModulesOperationAndAnswersItsResult) {
  void* host = capture;  // the pointer a host holds
  struct Case {
    const char* operation;
    int32_t (*call)(void*);
    int32_t result;
  };
  const Case cases[] = {
      {"DeregisterFrameSink", [](void* h) { CallSlot<void>(h, 1); return 0; }, 0},
      {"StartCapture",
       [](void* h) {
         static const ::VideoCaptureCapability wanted{1280, 720, 30, ::VideoType::YUY2, true};
         return CallSlot<int32_t, const ::VideoCaptureCapability&>(h, 2, wanted);
       },
       21},
      {"StopCapture", [](void* h) { return CallSlot<int32_t>(h, 3); }, 22},
      {"CurrentDeviceId",
       [](void* h) { return int32_t{std::strcmp(CallSlot<const char*>(h, 4), "scripted-device") == 0}; }, 1},
      {"CaptureStarted", [](void* h) { return int32_t{CallSlot<bool>(h, 5)}; }, 1},
      {"GetRequestedCapability",
       [](void* h) {
         ::VideoCaptureCapability record{};
         return CallSlot<int32_t, ::VideoCaptureCapability&>(h, 6, record);
       },
       0},
      {"SetFrameRotation:90", [](void* h) { return CallSlot<int32_t, FrameRotation>(h, 7, 90); }, 23},
      {"SetRotationApplied:1", [](void* h) { return int32_t{CallSlot<bool, bool>(h, 8, true)}; }, 1},
      {"IsRotationApplied", [](void* h) { return int32_t{CallSlot<bool>(h, 9)}; }, 1},
      {"CheckIfHasCrossbarBoxAndShow:dev:1:window",
       [](void* h) {
         return CallSlot<int32_t, const char*, bool, HWND>(h, 10, "dev", true, reinterpret_cast<HWND>(0x1234));
       },
       24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    module->calls.clear();
    EXPECT_EQ(c.call(host), c.result);
    EXPECT_EQ(module->calls, std::vector<std::string>{c.operation});
  }
  // StartCapture handed all five fields on.
  EXPECT_EQ(module->started.width, 1280);
  EXPECT_EQ(module->started.height, 720);
  EXPECT_EQ(module->started.fps, 30);
  EXPECT_EQ(module->started.type, VideoType::YUY2);
  EXPECT_TRUE(module->started.isInterlaced);

  // Slot 0 stores the host's callback without calling the module.
  capture->StartCapture({640, 480, 30, ::VideoType::RGB24, false});
  module->calls.clear();
  CallSlot<void, RawFrameCallback*>(host, 0, &callback);
  EXPECT_TRUE(module->calls.empty());
  EXPECT_EQ(DeliverFrame(), 7);
  EXPECT_EQ(callback.frames, 1);
}

TEST_F(VideoCaptureWrapperTest, RegistersItsFrameHandlerWithTheModuleOnce) {
  EXPECT_EQ(module->calls, std::vector<std::string>{"RegisterCaptureDataCallbackFun"});
}

TEST_F(VideoCaptureWrapperTest, FramesReachTheCallbackOnlyWhileRegisteredAndNotStopped) {
  const ::VideoCaptureCapability mode{640, 480, 30, ::VideoType::RGB24, false};
  struct Step {
    const char* what;
    void (*act)(VideoCapture*, CountingCallback*, const ::VideoCaptureCapability&);
    int32_t answer;  // ForwardCaptureData's result for the next frame
    int frames;      // frames the host has received after it
  };
  const Step steps[] = {
      {"before registration", [](VideoCapture*, CountingCallback*, const auto&) {}, 0, 0},
      {"registered, never started", [](VideoCapture* c, CountingCallback* cb, const auto&) { c->RegisterCaptureCallback(cb); }, 7, 1},
      {"stopped", [](VideoCapture* c, CountingCallback*, const auto&) { c->StopCapture(); }, 0, 1},
      {"started again", [](VideoCapture* c, CountingCallback*, const auto& m) { c->StartCapture(m); }, 7, 2},
      {"frame sink deregistered", [](VideoCapture* c, CountingCallback*, const auto&) { c->DeregisterFrameSink(); }, 7, 3},
      {"callback cleared", [](VideoCapture* c, CountingCallback*, const auto&) { c->RegisterCaptureCallback(nullptr); }, 0, 3},
      {"registered while started", [](VideoCapture* c, CountingCallback* cb, const auto&) { c->RegisterCaptureCallback(cb); }, 7, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(capture, &callback, mode);
    EXPECT_EQ(DeliverFrame(), step.answer);
    EXPECT_EQ(callback.frames, step.frames);
  }
  // The host got the device's bytes themselves, with the frame's capability and time.
  EXPECT_EQ(callback.lastData, frame);
  EXPECT_EQ(callback.lastLength, sizeof frame);
  EXPECT_EQ(callback.lastCapability.width, 640);
  EXPECT_EQ(callback.lastCapability.height, -480);
  EXPECT_EQ(callback.lastCapability.fps, 0);
  EXPECT_EQ(callback.lastCapability.type, ::VideoType::RGB24);
  EXPECT_FALSE(callback.lastCapability.isInterlaced);
  EXPECT_EQ(callback.lastTime, 1234);
}

TEST_F(VideoCaptureWrapperTest, GetRequestedCapabilityHandsAZeroRecordAndCopiesItWhateverTheResult) {
  struct Case {
    VideoCaptureCapability moduleWrites;  // width 0: the module writes nothing
    int32_t result;
    ::VideoCaptureCapability expected;
  };
  const Case cases[] = {
      {{1280, 720, 30, VideoType::MJPEG, true}, 0, {1280, 720, 30, ::VideoType::MJPEG, true}},
      {{0, 0, 0, VideoType::Unknown, false}, -1, {0, 0, 0, ::VideoType::Unknown, false}},
  };
  for (const Case& c : cases) {
    module->requested = c.moduleWrites;
    module->requestedResult = c.result;
    ::VideoCaptureCapability host;
    std::memset(&host, 0x5A, sizeof host);
    EXPECT_EQ(capture->GetRequestedCapability(host), c.result);
    // The module was handed an all-zero record.
    VideoCaptureCapability handed;
    std::memcpy(&handed, module->handedRecord, sizeof handed);
    EXPECT_EQ(handed.width | handed.height | handed.fps, 0);
    EXPECT_EQ(handed.type, VideoType::Unknown);
    EXPECT_FALSE(handed.isInterlaced);
    EXPECT_EQ(host.width, c.expected.width);
    EXPECT_EQ(host.height, c.expected.height);
    EXPECT_EQ(host.fps, c.expected.fps);
    EXPECT_EQ(host.type, c.expected.type);
    EXPECT_EQ(host.isInterlaced, c.expected.isInterlaced);
  }
}

TEST_F(VideoCaptureWrapperTest, DestroyReleasesTheOnlyReferenceAndClearsThePointer) {
  EXPECT_FALSE(moduleDestroyed);
  VideoCapture::Destroy(capture);
  EXPECT_EQ(capture, nullptr);
  EXPECT_TRUE(moduleDestroyed);

  // Nothing to destroy: the pointer stays null.
  VideoCapture::Destroy(capture);
  EXPECT_EQ(capture, nullptr);
  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
}

TEST_F(VideoCaptureWrapperTest, DestroyVideoCaptureObjDestroysTheWrapperAndItsModule) {
  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
  EXPECT_TRUE(moduleDestroyed);
}

// The streaming thread forwards frames while the host registers, clears, starts and stops.
TEST_F(VideoCaptureWrapperTest, HostCallsRaceFramesOnTheStreamingThreadSafely) {
  const ::VideoCaptureCapability mode{640, 480, 30, ::VideoType::RGB24, false};
  std::atomic<bool> done{false};
  std::atomic<int> forwarded{0};
  std::atomic<int> dropped{0};
  std::thread streaming([&] {
    while (!done.load()) {
      const int32_t answer = DeliverFrame();
      (answer == 7 ? forwarded : dropped).fetch_add(1);
      if (answer != 7 && answer != 0) ADD_FAILURE() << "unexpected answer " << answer;
    }
  });
  for (int i = 0; i < 2000 || forwarded.load() + dropped.load() < 2000; ++i) {
    capture->RegisterCaptureCallback(i % 3 == 0 ? nullptr : &callback);
    if (i % 2 == 0) capture->StartCapture(mode);
    else capture->StopCapture();
  }
  done.store(true);
  streaming.join();
  EXPECT_EQ(callback.frames.load(), forwarded.load());
}

// A module that behaves as a graph does for Start and Stop (running or not; a running one
// delivers frames through the data callback) and can hold one of the two calls inside the module
// for a while, so that the other host call arrives while it is under way.
class RacedModule : public ScriptedModule {
 public:
  explicit RacedModule(bool* destroyed) : ScriptedModule(destroyed) {}

  int32_t StartCapture(const VideoCaptureCapability&) override { return Enter(true); }
  int32_t StopCapture() override { return Enter(false); }

  // The next call of this kind, once inside the module, waits (up to `hold`) for the other call
  // to reach the module too, and changes the graph's state only after that.
  void HoldNext(bool start, std::chrono::milliseconds hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdStart_ = start;
    hold_ = hold;
    holding_ = true;
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  // What a graph in this state hands the data callback for one frame: -1 when it is stopped.
  int32_t DeliverIfRunning(uint8_t* data, size_t length, const VideoCaptureCapability& capability) {
    if (!running_.load()) return -1;
    return Deliver(data, length, capability, 0);
  }
  bool Running() const { return running_.load(); }

 private:
  int32_t Enter(bool start) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    if (holding_ && holdStart_ == start) {
      holding_ = false;
      held_ = true;
      changed_.notify_all();
      const int enteredBefore = entered_;
      changed_.wait_for(lock, hold_, [&] { return entered_ > enteredBefore; });
    }
    running_.store(start);
    return 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool holdStart_ = false;
  bool held_ = false;
  int entered_ = 0;
  std::chrono::milliseconds hold_{0};
  std::atomic<bool> running_{false};
};

// Two host threads start and stop at the same moment; whichever of the two calls is under way
// in the module when the other one comes, the end state is the one of the call that finished
// last: stopped and silent, or running and delivering every frame to the host.
TEST(VideoCaptureWrapperRaceTest, StartAndStopFromTwoThreadsEndRunningAndDeliveringOrStoppedAndSilent) {
  const ::VideoCaptureCapability mode{640, 480, 30, ::VideoType::RGB24, false};
  const VideoCaptureCapability frameCapability{640, 480, 30, VideoType::RGB24, false};
  struct Case {
    const char* what;
    bool holdStart;  // the call under way in the module when the other arrives
  };
  const Case cases[] = {{"Stop arrives while Start is under way", true},
                        {"Start arrives while Stop is under way", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool destroyed = false;
    auto* module = new ReferenceCounted<RacedModule>(&destroyed);
    VideoCapture* capture = new VideoCaptureWrapper(RefPtr<CaptureModule>(module));
    CountingCallback callback;
    capture->RegisterCaptureCallback(&callback);
    if (!c.holdStart) ASSERT_EQ(0, capture->StartCapture(mode));  // a stop needs something to stop

    module->HoldNext(c.holdStart, std::chrono::milliseconds(200));
    std::thread first([&] { c.holdStart ? capture->StartCapture(mode) : capture->StopCapture(); });
    module->WaitUntilHeld();
    std::thread second([&] { c.holdStart ? capture->StopCapture() : capture->StartCapture(mode); });
    first.join();
    second.join();

    uint8_t bytes[16] = {};
    const int before = callback.frames.load();
    const int32_t answer = module->DeliverIfRunning(bytes, sizeof bytes, frameCapability);
    if (module->Running()) {
      EXPECT_EQ(7, answer) << "running, but the frame was dropped";
      EXPECT_EQ(before + 1, callback.frames.load());
    } else {
      EXPECT_EQ(-1, answer);
      EXPECT_EQ(before, callback.frames.load());
    }
    VideoCapture::Destroy(capture);
    EXPECT_TRUE(destroyed);
  }
}

}  // namespace
}  // namespace q17
