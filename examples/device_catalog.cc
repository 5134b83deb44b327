#include "device_catalog.h"

#include <cstring>

#include "video_type_names.h"

namespace q17_example {

namespace {

bool IsIndex(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<DeviceEntry> ReadDevices(VideoCapture::DeviceInfo& info) {
  std::vector<DeviceEntry> devices;
  const int32_t count = info.DeviceCount();
  for (int32_t i = 0; i < count; ++i) {
    std::vector<char> name(kNameBufferSize, '\0');
    std::vector<char> unique_id(kUniqueIdBufferSize, '\0');
    // Left as it is for a device without a path: it must start out empty.
    std::vector<char> product_id(kProductIdBufferSize, '\0');
    DeviceEntry entry;
    if (info.GetDeviceEntry(static_cast<uint32_t>(i), name.data(), kNameBufferSize, unique_id.data(),
                            kUniqueIdBufferSize, product_id.data(), kProductIdBufferSize) == 0) {
      entry.readable = true;
      // Terminated by the library; the bounded length guards against a buffer it filled up.
      entry.name.assign(name.data(), strnlen(name.data(), name.size()));
      entry.unique_id.assign(unique_id.data(), strnlen(unique_id.data(), unique_id.size()));
      entry.product_id.assign(product_id.data(), strnlen(product_id.data(), product_id.size()));
    }
    devices.push_back(entry);
  }
  return devices;
}

bool ReadModes(VideoCapture::DeviceInfo& info, const std::string& unique_id,
               std::vector<VideoCaptureCapability>* modes) {
  modes->clear();
  const int32_t count = info.NumberOfCapabilities(unique_id.c_str());
  if (count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    VideoCaptureCapability mode = {};
    if (info.GetCapability(unique_id.c_str(), static_cast<uint32_t>(i), mode) != 0) return false;
    modes->push_back(mode);
  }
  return true;
}

DeviceChoice SelectDevice(const std::vector<DeviceEntry>& devices, const std::string& selector) {
  DeviceChoice choice;
  if (devices.empty()) {
    choice.error = "no video input device found";
    return choice;
  }
  if (selector.empty() || IsIndex(selector)) {
    const std::string text = selector.empty() ? "0" : selector;
    // At most 9 digits convert exactly; longer indexes cannot name a device anyway.
    const size_t index = text.size() > 9 ? devices.size() : std::stoul(text);
    if (index >= devices.size()) {
      choice.error = "no device " + text + " (" + std::to_string(devices.size()) + " found)";
    } else if (!devices[index].readable) {
      choice.error = "device " + text + " cannot be read";
    } else {
      choice.ok = true;
      choice.index = index;
    }
    return choice;
  }
  size_t matches = 0;
  std::string listed;  // the devices it begins, one line each
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].readable && devices[i].unique_id.compare(0, selector.size(), selector) == 0) {
      if (matches == 0) choice.index = i;
      ++matches;
      listed += "\n  [" + std::to_string(i) + "] " + devices[i].name + " (" + devices[i].unique_id + ")";
    }
  }
  if (matches == 0) {
    choice.error = "no device whose unique id begins with '" + selector + "'";
  } else if (matches > 1) {
    choice.error = "'" + selector + "' begins the unique ids of " + std::to_string(matches) + " devices:" + listed;
  } else {
    choice.ok = true;
  }
  return choice;
}

VideoCaptureCapability RequestedCapability(const ModeRequest& request) {
  VideoCaptureCapability capability = {};
  capability.width = request.width;
  capability.height = request.height;
  capability.fps = request.fps;
  capability.type = request.type;
  capability.isInterlaced = false;
  return capability;
}

ModeChoice ChooseMode(VideoCapture::DeviceInfo& info, const std::string& unique_id, const ModeRequest& request) {
  ModeChoice choice;
  const VideoCaptureCapability requested = RequestedCapability(request);
  VideoCaptureCapability resulting = {};
  const int32_t index = info.GetBestMatchedCapability(unique_id.c_str(), requested, resulting);
  if (index < 0) {
    choice.error = "no mode of the device matches " + DescribeRequest(request);
    return choice;
  }
  choice.ok = true;
  choice.index = index;
  choice.capability = resulting;
  return choice;
}

std::string DescribeMode(const VideoCaptureCapability& mode) {
  std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " +
                     std::to_string(mode.fps) + " fps " + VideoTypeName(mode.type);
  if (mode.isInterlaced) text += " interlaced";
  return text;
}

std::string DescribeRequest(const ModeRequest& request) {
  return DescribeMode(RequestedCapability(request));
}

}  // namespace q17_example
