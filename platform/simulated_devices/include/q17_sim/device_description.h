// A simulated video input device, described by data: its names and path, the modes of its
// stream configuration and which optional interfaces it has. Faults beyond what the data says
// (a call that answers a given HRESULT) come from q17_sim/faults.h under "device:<key>".
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace q17sim {

// What a mode's frames are made of. NV12, RGB32 and IYUV are offered by some devices although
// the library lists none of them; the DV kinds are compressed frames for the DV decoder.
enum class PixelFormat { YUY2, UYVY, HDYC, I420, IYUV, NV12, RGB24, RGB32, RGB565, MJPEG, DVSD, DVSL, DVHD };

struct Mode {
  PixelFormat format = PixelFormat::YUY2;
  int width = 640;
  int height = 480;                 // always positive; RGB frames are stored bottom-up
  int64_t frame_interval = 333333;  // AvgTimePerFrame of the offered type, 100 ns units
  bool video_info2 = false;         // FORMAT_VideoInfo2 instead of FORMAT_VideoInfo
  uint32_t interlace_flags = 0;     // VIDEOINFOHEADER2::dwInterlaceFlags
  bool interleaved = false;         // major type MEDIATYPE_Interleaved instead of MEDIATYPE_Video
  // IAMVideoControl::GetFrameRateList of this mode: these intervals; when empty, the one
  // interval above. empty_frame_rate_list makes the list answer S_OK with no entry.
  std::vector<int64_t> frame_rate_list;
  bool empty_frame_rate_list = false;
  // Bytes of the offered format block: -1 the whole header, 0 none at all, n a block cut to n
  // bytes (a faulty driver's type).
  int format_block_size = -1;
};

// The output pin's category; WrongLength answers the category with a returned length of 8;
// None offers no IKsPropertySet on the pin.
enum class PinCategory { Capture, Preview, WrongLength, None };
enum class Crossbar { None, OnCapturePin, UpstreamOnly };
enum class Pacing { FrameRate, AsFastAsConsumed };

// Property page class ids of the simulated devices.
// {5E0A4C3F-7B1D-4F59-9C0B-51A7D2E6C417} and the two after it.
inline constexpr GUID kSettingsPage = {0x5e0a4c3f, 0x7b1d, 0x4f59, {0x9c, 0x0b, 0x51, 0xa7, 0xd2, 0xe6, 0xc4, 0x17}};
inline constexpr GUID kFormatPage = {0x5e0a4c40, 0x7b1d, 0x4f59, {0x9c, 0x0b, 0x51, 0xa7, 0xd2, 0xe6, 0xc4, 0x17}};
inline constexpr GUID kCrossbarPage = {0x5e0a4c41, 0x7b1d, 0x4f59, {0x9c, 0x0b, 0x51, 0xa7, 0xd2, 0xe6, 0xc4, 0x17}};

struct DeviceDescription {
  std::string key;  // unique handle: names the device in faults and in its property bag
  // Property bag values (UTF-8); an absent one makes the bag's Read fail.
  std::optional<std::string> friendly_name;
  std::optional<std::string> description;
  std::optional<std::string> device_path;
  // Property bag values stored as numbers (a REG_DWORD in a registry-backed bag), read as VT_I4;
  // one named here takes the place of the string value of the same name.
  std::map<std::string, int32_t> number_properties;
  std::vector<Mode> modes;

  bool has_output_pin = true;
  bool has_stream_config = true;  // IAMStreamConfig on the output pin
  // The capabilities block size that GetNumberOfCapabilities reports (0: the published record's
  // size); GetStreamCaps writes that many bytes, as a driver with a longer record would.
  int caps_block_size = 0;
  bool has_video_control = true;  // IAMVideoControl on the filter
  bool has_ext_device = false;    // IAMExtDevice on the filter (camcorders)
  PinCategory pin_category = PinCategory::Capture;
  Crossbar crossbar = Crossbar::None;
  bool filter_property_pages = true;    // ISpecifyPropertyPages on the filter
  bool crossbar_property_pages = true;  // ISpecifyPropertyPages on the crossbar
  // What GetPages lists (class ids of property pages); may be empty.
  std::vector<GUID> filter_pages = {kSettingsPage, kFormatPage};
  std::vector<GUID> crossbar_pages = {kCrossbarPage};
  // In use by another application: the filter's Pause and Run answer 0x800705AA.
  bool in_use = false;
  Pacing pacing = Pacing::FrameRate;
};

}  // namespace q17sim
