/*
 * Holds the list of simulated devices, the format changes waiting for them and their
 * delivered-frame counts, all keyed by device key and guarded by one mutex. The default devices
 * are installed on the first request for the list, unless InstallDevices has already run. Readers
 * get shared pointers to constant descriptions, so a later install does not pull a description
 * away from code still using it. Functions ending in Locked expect the caller to hold the mutex.
 */
#include "q17_sim/device_registry.h"

#include <map>
#include <mutex>

namespace q17sim {
namespace {

struct Registry {
  std::mutex mutex;
  // Kept apart from the list so that an installed empty list stays empty and does not bring the
  // defaults back.
  bool installed = false;
  std::vector<std::shared_ptr<const DeviceDescription>> devices;
  // At most one waiting change per device key.
  std::map<std::string, Mode> pending_changes;
  std::map<std::string, long long> delivered;
};

Registry& State() {
  static Registry* registry = new Registry;  // never destroyed: streaming threads read it
  return *registry;
}

// Replaces the whole list and drops waiting format changes, which were meant for the old devices.
// The delivered counts are kept, so a test that reinstalls devices must compare counts before and
// after.
void InstallLocked(Registry& registry, std::vector<DeviceDescription> devices) {
  registry.devices.clear();
  for (DeviceDescription& device : devices) {
    registry.devices.push_back(std::make_shared<const DeviceDescription>(std::move(device)));
  }
  registry.pending_changes.clear();
  registry.installed = true;
}

void EnsureInstalledLocked(Registry& registry) {
  if (!registry.installed) InstallLocked(registry, DefaultDevices());
}

Mode MakeMode(PixelFormat format, int width, int height, int64_t interval,
              std::vector<int64_t> rates = {}) {
  Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  mode.frame_interval = interval;
  mode.frame_rate_list = std::move(rates);
  return mode;
}

}  // namespace

std::vector<DeviceDescription> DefaultDevices() {
  // Frame intervals in units of 100 ns: 10,000,000 / 333333 is about 30 frames a second, and
  // 2000000 is 5.
  constexpr int64_t k30 = 333333, k25 = 400000, k15 = 666666, k5 = 2000000;
  std::vector<DeviceDescription> devices;

  // A USB webcam with a device path that holds its product id.
  DeviceDescription usb;
  usb.key = "usb_camera";
  usb.friendly_name = "Q17 HD USB Camera";
  usb.device_path =
      "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#6&2c8a1f3b&0&0000#"
      "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  const int sizes[][2] = {{640, 360}, {640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    // From 1280 pixels up, the uncompressed YUY2 modes offer 5 frames a second only; the smaller
    // ones offer 30, 25 and 15. The MJPEG modes below run at up to 30 in every size, so a caller
    // wanting a fast large picture has to choose MJPEG.
    const bool large = size[0] >= 1280;
    usb.modes.push_back(MakeMode(PixelFormat::YUY2, size[0], size[1], large ? k5 : k30,
                                 large ? std::vector<int64_t>{k5} : std::vector<int64_t>{k30, k25, k15}));
  }
  for (const auto& size : sizes) {
    usb.modes.push_back(MakeMode(PixelFormat::MJPEG, size[0], size[1], k30, {k30, k25, k15}));
  }
  usb.filter_property_pages = true;
  devices.push_back(usb);

  // A virtual camera without a device path: its name is its identifier. It offers formats the
  // library lists (I420, RGB24, UYVY) and some it does not (NV12, RGB32).
  DeviceDescription virtual_camera;
  virtual_camera.key = "virtual_camera";
  virtual_camera.friendly_name = "Q17 Virtual Camera";
  virtual_camera.description = "Q17 Virtual Camera (software)";
  virtual_camera.modes = {MakeMode(PixelFormat::I420, 640, 480, k30),
                          MakeMode(PixelFormat::NV12, 640, 480, k30),
                          MakeMode(PixelFormat::RGB24, 640, 480, k30),
                          MakeMode(PixelFormat::RGB32, 640, 480, k30),
                          MakeMode(PixelFormat::UYVY, 1280, 720, k30)};
  virtual_camera.has_video_control = false;
  virtual_camera.filter_property_pages = false;
  devices.push_back(virtual_camera);

  // A DV camcorder on FireWire: dvsd frames for the DV decoder, an external-device interface.
  DeviceDescription dv;
  dv.key = "dv_camcorder";
  dv.friendly_name = "Q17 DV Camcorder";
  dv.device_path = "\\\\?\\avc#q17&dv_camcorder&camcorder&dv#0800460104ce2a5b#"
                   "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  // An interval of 333667 is the NTSC rate, about 29.97 frames a second.
  dv.modes = {MakeMode(PixelFormat::DVSD, 720, 480, 333667)};
  dv.has_video_control = false;
  dv.has_ext_device = true;
  devices.push_back(dv);

  // An analogue capture card: interlaced VideoInfo2 modes and a crossbar upstream of the
  // capture filter, both with property pages.
  DeviceDescription card;
  card.key = "capture_card";
  card.friendly_name = "Q17 Analog Capture Card";
  card.device_path = "\\\\?\\pci#ven_1131&dev_7133&subsys_00000000&rev_d1#4&3b2f6e3c&0&18f0#"
                     "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  Mode interlaced = MakeMode(PixelFormat::UYVY, 720, 480, 333667);
  interlaced.video_info2 = true;
  interlaced.interlace_flags = 0x1 | 0x4 | 0x20;  // interlaced, field 1 first, both fields
  // This mode carries a VideoInfo2 block too but leaves the interlace flags alone, so the card
  // offers both kinds of picture in one format type.
  Mode progressive = MakeMode(PixelFormat::YUY2, 640, 480, k30);
  progressive.video_info2 = true;
  card.modes = {interlaced, progressive};
  card.crossbar = Crossbar::UpstreamOnly;
  card.has_video_control = false;
  devices.push_back(card);
  return devices;
}

void InstallDevices(std::vector<DeviceDescription> devices) {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  InstallLocked(registry, std::move(devices));
}

void RestoreDefaultDevices() { InstallDevices(DefaultDevices()); }

std::vector<std::shared_ptr<const DeviceDescription>> InstalledDevices() {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  EnsureInstalledLocked(registry);
  // Copies the list of pointers under the lock; the caller can then walk it without holding the
  // mutex.
  return registry.devices;
}

// Searches a snapshot in list order, so the first of two devices with the same key is found. An
// unknown key gives null.
std::shared_ptr<const DeviceDescription> FindDevice(const std::string& key) {
  for (const auto& device : InstalledDevices()) {
    if (device->key == key) return device;
  }
  return nullptr;
}

void ScheduleFormatChange(const std::string& key, const Mode& mode) {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // A second change for the same key replaces the first if that has not been taken yet.
  registry.pending_changes[key] = mode;
}

// Finding and erasing happen under one lock, so a scheduled change is handed out once even when
// two threads ask. When nothing waits, the mode is left untouched.
bool TakeFormatChange(const std::string& key, Mode* mode) {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.pending_changes.find(key);
  if (it == registry.pending_changes.end()) return false;
  *mode = it->second;
  registry.pending_changes.erase(it);
  return true;
}

long long DeliveredFrames(const std::string& key) {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Uses find, not the index operator, so asking about an unknown key adds no entry.
  auto it = registry.delivered.find(key);
  return it == registry.delivered.end() ? 0 : it->second;
}

void CountDeliveredFrame(const std::string& key) {
  Registry& registry = State();
  std::lock_guard<std::mutex> lock(registry.mutex);
  ++registry.delivered[key];
}

}  // namespace q17sim
