// What the example reads of the devices through VideoCapture::DeviceInfo, and how a device and
// one of its modes are picked from the command line's request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "q17_video_capture.h"

namespace q17_example {

struct DeviceEntry {
  bool readable = false;  // GetDeviceEntry answered 0; otherwise the texts are empty
  std::string name;
  std::string unique_id;
  std::string product_id;  // empty when the device has none
};

// Buffer sizes handed to GetDeviceEntry, terminators included (a unique id has at most 1024
// bytes; a product id at most 128).
constexpr uint32_t kNameBufferSize = 1024;
constexpr uint32_t kUniqueIdBufferSize = 1024;
constexpr uint32_t kProductIdBufferSize = 256;

// Every device DeviceCount reports, in index order.
std::vector<DeviceEntry> ReadDevices(VideoCapture::DeviceInfo& info);

// The device's modes in the library's order (the index is what GetCapability takes); false when
// the device answers no count or a mode cannot be read.
bool ReadModes(VideoCapture::DeviceInfo& info, const std::string& unique_id,
               std::vector<VideoCaptureCapability>* modes);

struct DeviceChoice {
  bool ok = false;
  size_t index = 0;
  std::string error;
};

// A selector of decimal digits is an index; anything else must begin the unique id of exactly
// one readable device (letter case counts). An empty selector picks device 0.
// When it begins several, the error lists them, one line each.
DeviceChoice SelectDevice(const std::vector<DeviceEntry>& devices, const std::string& selector);

// The record the request is put to GetBestMatchedCapability as.
VideoCaptureCapability RequestedCapability(const ModeRequest& request);

struct ModeChoice {
  bool ok = false;
  int32_t index = -1;                 // the mode's index in the device's list
  VideoCaptureCapability capability;  // the mode itself, handed to StartCapture
  std::string error;
};

// The device's mode closest to the request, as the library's best-match rules pick it.
ModeChoice ChooseMode(VideoCapture::DeviceInfo& info, const std::string& unique_id, const ModeRequest& request);

// "1280x720 30 fps YUY2", with " interlaced" when it is.
std::string DescribeMode(const VideoCaptureCapability& mode);
std::string DescribeRequest(const ModeRequest& request);

}  // namespace q17_example
