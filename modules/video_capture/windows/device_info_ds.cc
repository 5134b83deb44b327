/*
 * Lists the DirectShow video input devices, builds the list of modes one device offers, and shows
 * the property pages of a device or its crossbar. CreateDeviceInfoDS constructs the object and
 * runs Init, which makes the system device enumerator that StartDeviceWalk needs for each walk.
 * Callers name a device by the text GetDeviceInfo reported, its path or else its name, and
 * GetDeviceFilter walks again to turn that text into a filter. CreateCapabilityMap fills two lists
 * in step, so one index serves both, and GetWindowsCapability reads from the second. The entry
 * points that read take _listLock shared, while GetDeviceInfo, GetDeviceFilter and
 * CreateCapabilityMap take no list lock and rely on their caller for it.
 */
#include "modules/video_capture/windows/device_info_ds.h"

#include <dvdmedia.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/read_write_lock.h"
#include "base/wide_literal.h"
#include "modules/video_capture/daily_log_file.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "modules/video_capture/windows/media_type_enumerator.h"

namespace q17 {
namespace {

constexpr const char* kSource = "device_info_ds";
// Longest device unique identifier in bytes, and the buffer of one property value in UTF-8.
constexpr size_t kMaxDeviceIdLength = 1024;
// The size counts the terminator, so a value of up to 255 UTF-8 bytes can be compared.
constexpr int kPropertyBufferBytes = 256;
// The product-id scratch buffer of the capability build.
constexpr uint32_t kProductIdBufferBytes = 128;
// Counts characters without the terminator. With the 128-byte scratch buffer the room for the
// terminator is the tighter limit, so 127 characters is the most that fits there.
constexpr size_t kMaxProductIdLength = 128;
// The dialog caption holds this many UTF-16 units with its terminator.
constexpr int kCaptionUnits = 255;
// DirectShow counts time in units of 100 ns, so this divided by a frame interval gives frames per
// second: 10000000 / 400000 = 25.
constexpr int64_t kUnitsPerSecond = 10000000;
// What WideCharToMultiByte leaves as the last error for a buffer too small.
constexpr DWORD kInsufficientBuffer = 122;

// A VARIANT cleared on every path.
class ScopedVariant {
 public:
  // VariantClear reads the type field, so the variant has to be made empty before anything can
  // clear it.
  ScopedVariant() { VariantInit(&_variant); }
  // This frees the string the variant holds, so a pointer taken from text() is good only until the
  // next Clear or the end of this object.
  ~ScopedVariant() { VariantClear(&_variant); }
  // A copy would hold the same BSTR, and the two destructors would free it twice.
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &_variant; }
  // Empty again: a property bag takes the type a variant holds as the type asked for.
  void Clear() { VariantClear(&_variant); }
  // The string the variant holds, or null when it holds none.
  const WCHAR* text() const { return _variant.vt == VT_BSTR ? _variant.bstrVal : nullptr; }

 private:
  VARIANT _variant;
};

// Reads the first of the properties that the bag holds as a string into value; false when it has
// none of them. Each read starts from an empty variant, so that the bag answers the stored type
// rather than the type of the value read before (a number where a name was looked for).
bool ReadFirstProperty(IPropertyBag* bag, std::initializer_list<const WCHAR*> names, ScopedVariant* value) {
  // The order of the names is the order of preference: a later one is read only when the earlier
  // ones gave no string.
  for (const WCHAR* name : names) {
    value->Clear();
    // A successful read is not enough. A property stored as a number leaves text() null, and the
    // search goes on to the next name.
    if (SUCCEEDED(bag->Read(name, value->get(), nullptr)) && value->text() != nullptr) return true;
  }
  // Drops a non-string value left by the last read, so that after a false answer text() is null.
  // GetDeviceInfo relies on this when it later asks the variant whether a path was found.
  value->Clear();
  return false;
}

// Looks for the needle at each position of the text, case-sensitively. Both arguments must be
// terminated strings. The inner loop cannot run past the end of the text, because its terminator
// differs from every needle character and stops the comparison there.
bool ContainsAscii(const WCHAR* text, const char* needle) {
  const size_t needleLength = strlen(needle);
  for (; *text != 0; ++text) {
    size_t i = 0;
    while (i < needleLength && text[i] == static_cast<WCHAR>(needle[i])) ++i;
    if (i == needleLength) return true;
  }
  return false;
}

// Changes A to Z and leaves other units alone, so the result does not depend on the system's
// locale.
WCHAR LowerAscii(WCHAR unit) { return unit >= 'A' && unit <= 'Z' ? static_cast<WCHAR>(unit + ('a' - 'A')) : unit; }

// A text shorter than the prefix fails at its own terminator, before anything behind it is read.
bool StartsWithIgnoringAsciiCase(const WCHAR* text, const char* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i) {
    if (text[i] == 0 || LowerAscii(text[i]) != LowerAscii(static_cast<WCHAR>(prefix[i]))) return false;
  }
  return true;
}

// Leaves a caller's buffer holding the empty text, when it is one that can hold anything.
void EmptyText(char* buffer, uint32_t length) {
  if (buffer != nullptr && length != 0) buffer[0] = 0;
}

// A caller's text buffer as far as it may be read: up to its terminator, at most its length.
std::string BoundedText(const char* buffer, uint32_t length) {
  if (buffer == nullptr) return std::string();
  // The length is tested before the byte, so a buffer without a terminator is read up to its
  // length and no further.
  size_t n = 0;
  while (n < length && buffer[n] != 0) ++n;
  return std::string(buffer, n);
}

// The registry form of a GUID ("{...}", 38 characters) as single-byte text.
std::string GuidText(REFGUID guid) {
  // Room for the 38 characters and the terminator.
  WCHAR wide[39];
  // The returned count includes the terminator and is zero on failure. The loop's i + 1 < units
  // therefore copies 38 of 39 units, and copies nothing after a failure.
  const int units = StringFromGUID2(guid, wide, 39);
  std::string text;
  for (int i = 0; i + 1 < units; ++i) text.push_back(static_cast<char>(wide[i]));
  return text;
}

// The format block of a media type as the header the format type names, or null when the block is
// missing or shorter than that header.
template <class Header>
const Header* FormatHeader(const AM_MEDIA_TYPE* mediaType) {
  // The size is checked before the cast because the block comes from the driver. The returned
  // pointer looks into the media type's own memory and must not be used after that media type is
  // freed.
  if (mediaType->pbFormat == nullptr || mediaType->cbFormat < sizeof(Header)) return nullptr;
  return reinterpret_cast<const Header*>(mediaType->pbFormat);
}

// A four-character code is stored with its first character in the lowest byte: 0x49, 0x34, 0x32,
// 0x30 read upwards from the low end give I420. The comparison with a driver's subtype is exact,
// so upper and lower case make different codes.
constexpr GUID kI420Subtype = FourCCSubtype(0x30323449);
constexpr GUID kIyuvSubtype = FourCCSubtype(0x56555949);
constexpr GUID kYuy2Subtype = FourCCSubtype(0x32595559);
constexpr GUID kMjpgSubtype = FourCCSubtype(0x47504A4D);
constexpr GUID kDvslSubtype = FourCCSubtype(0x6C737664);
constexpr GUID kDvsdSubtype = FourCCSubtype(0x64737664);
constexpr GUID kDvhdSubtype = FourCCSubtype(0x64687664);
constexpr GUID kUyvySubtype = FourCCSubtype(0x59565955);
constexpr GUID kHdycSubtype = FourCCSubtype(0x43594448);

// The rows point at their GUIDs, so that the table is constant-initialised: the system's subtype
// GUIDs are objects of its libraries, and copying them would run code when the DLL loads.
struct SubtypeRow {
  const GUID* subtype;
  // The type reported to the caller. Several subtypes may share one, so the subtype cannot be
  // recovered from it.
  VideoType type;
};

// The media subtypes the capability list knows, in the order they are compared.
const SubtypeRow kSubtypeTable[] = {
    {&kI420Subtype, VideoType::I420},         //
    {&kIyuvSubtype, VideoType::IYUV},         //
    {&MEDIASUBTYPE_RGB24, VideoType::RGB24},  //
    {&kYuy2Subtype, VideoType::YUY2},         //
    {&MEDIASUBTYPE_RGB565, VideoType::RGB565},
    {&kMjpgSubtype, VideoType::MJPEG},  //
    {&kDvslSubtype, VideoType::YUY2},   //
    {&kDvsdSubtype, VideoType::YUY2},   //
    {&kDvhdSubtype, VideoType::YUY2},   //
    {&kUyvySubtype, VideoType::UYVY},   //
    {&kHdycSubtype, VideoType::UYVY},   //
};

}  // namespace

// The flag starts as true because each successful CoInitializeEx, including S_FALSE for a thread
// that was already initialised, has to be balanced by one CoUninitialize. COM counts this per
// thread, so the balance holds only when the object is destroyed on the thread that constructed
// it.
DeviceInfoDS::DeviceInfoDS()
    : _comUninitRequired(true), _liveCaptureFilter(nullptr), _dsLogFile(nullptr) {
  // Opened before anything else, because the lines below are written through this handle.
  _dsLogFile = OpenDailyLogFile(DailyLogKind::kDevice);
  WriteDailyLogLine(_dsLogFile, "DeviceInfoDS", 122, "[Q17Device]::DeviceInfoDS: begin.\n");
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    // This thread's COM use was not ours to start, so it is not ours to end.
    _comUninitRequired = false;
    // The thread already runs COM in the other apartment mode. COM is still usable on it, so
    // construction carries on and the case is just logged.
    if (hr == RPC_E_CHANGED_MODE) {
      DiagnosticAt(Info, kSource, 145, "DeviceInfoDS", ": CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)",
                   " => RPC_E_CHANGED_MODE, error 0x", HexString(static_cast<uint32_t>(hr)));
      WriteDailyLogLine(_dsLogFile, "DeviceInfoDS", 145,
                        "[Q17Device]::DeviceInfoDS:CoInitializeEx(NULL, COINIT_APARTMENTTHREADED). => "
                        "RPC_E_CHANGED_MODE, hr=%p\n",
                        DailyLogCode(hr));
    }
  }
  WriteDailyLogLine(_dsLogFile, "DeviceInfoDS", 149, "[Q17Device]::DeviceInfoDS: end.\n");
}

DeviceInfoDS::~DeviceInfoDS() {
  // The COM references go first: releasing them after CoUninitialize could call into libraries
  // that COM has already unloaded.
  _monikerEnumerator.Reset();
  _deviceEnumerator.Reset();
  WriteDailyLogLine(_dsLogFile, "~DeviceInfoDS", 159, "[Q17Device]::~DeviceInfoDS: begin.\n");
  WriteDailyLogLine(_dsLogFile, "~DeviceInfoDS", 166, "[Q17Device]::~DeviceInfoDS: m_DeviceCapFilter success.\n");
  if (_comUninitRequired) {
    CoUninitialize();
    WriteDailyLogLine(_dsLogFile, "~DeviceInfoDS", 171, "[Q17Device]::~DeviceInfoDS: CoUninitialize success.\n");
  }
  WriteDailyLogLine(_dsLogFile, "~DeviceInfoDS", 173, "[Q17Device]::~DeviceInfoDS: end.\n");
  // Closed last, since each step above still writes to the log.
  CloseDailyLogFile(_dsLogFile);
  _dsLogFile = nullptr;
}

// Returns a ready object that the caller owns and must delete, or null when the allocation or Init
// failed. A constructor cannot report failure, which is why the enumerator is made in a second
// step that can.
DeviceInfoDS* CreateDeviceInfoDS() {
  DeviceInfoDS* info = new (std::nothrow) DeviceInfoDS();
  if (info == nullptr) return nullptr;
  if (info->Init() != 0) {
    // The destructor also undoes the constructor's CoInitializeEx and closes the log, so a failed
    // Init leaves neither behind.
    delete info;
    return nullptr;
  }
  return info;
}

int32_t DeviceInfoDS::Init() {
  if (_listLock == nullptr) return -1;  // an object without its lock serves nothing
  WriteDailyLogLine(_dsLogFile, "Init", 180, "[Q17Device]::Init: begin.\n");
  // StartDeviceWalk uses this enumerator without testing it for null, so no method that walks the
  // devices may be called unless Init has returned 0.
  const HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC, IID_ICreateDevEnum,
                                      _deviceEnumerator.ReceiveVoid());
  WriteDailyLogLine(_dsLogFile, "Init", 185, "[Q17Device]::Init: CoCreateInstance CLSCTX_INPROC success .\n");
  if (hr != S_OK) {
    DiagnosticAt(Info, kSource, 192, "Failed to create CLSID_SystemDeviceEnum, error 0x",
                 HexString(static_cast<uint32_t>(hr)));
    WriteDailyLogLine(_dsLogFile, "Init", 192, "[Q17Device]::Init: Failed to create CLSID_SystemDeviceEnum, hr=%p.\n",
                      DailyLogCode(hr));
    return -1;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 195, "[Q17Device]::Init: end.\n");
  return 0;
}

// Starts a new enumeration and returns it, with the outcome in *result. Callers must compare that
// with S_OK rather than use SUCCEEDED: for a category without devices the system answers S_FALSE
// and hands out no enumerator, and using the empty pointer would crash.
ComPtr<IEnumMoniker> DeviceInfoDS::StartDeviceWalk(HRESULT* result) {
  {
    // The callers may hold the list lock shared, so two walks can start at the same time. This
    // separate lock keeps them from changing the stored reference together, and it is not held
    // during the system call.
    ScopedCriticalSection hold(&_walkLock);
    _monikerEnumerator.Reset();
  }
  ComPtr<IEnumMoniker> monikers;
  *result = _deviceEnumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.Receive(), 0);
  // The stored reference only keeps the last walk's enumerator alive; no walk moves another's.
  ScopedCriticalSection hold(&_walkLock);
  // The copy adds a reference, so the member and the caller each own one. A later walk that resets
  // the member does not end the caller's enumeration.
  _monikerEnumerator = monikers;
  return monikers;
}

// Runs the ordinary walk with zero lengths, so no text is converted or written, and passes on its
// count. A walk that could not start also counts as 0.
int32_t DeviceInfoDS::DeviceCount() {
  ScopedSharedLock hold(_listLock);
  return GetDeviceInfo(0, nullptr, 0, nullptr, 0, nullptr, 0);
}

// Fills the requested texts for one device and returns 0, or returns -1 with the buffers emptied.
// Indices count only the devices GetDeviceInfo lists, and they hold just as long as the set of
// devices stays the same.
int32_t DeviceInfoDS::GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                     char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                                     uint32_t productIdLength) {
  ScopedSharedLock hold(_listLock);
  const int32_t result = GetDeviceInfo(deviceIndex, deviceNameUTF8, deviceNameLength, deviceUniqueIdUTF8,
                                       deviceUniqueIdLength, productIdUTF8, productIdLength);
  // The walk returns the number of devices, not a status, so the index was found only if the count
  // exceeds it. With 2 devices, index 1 gives 2 > 1 and succeeds, while index 2 gives 2 > 2 and
  // fails. The sign is tested first because -1 cast to unsigned would pass as a huge count.
  if (result >= 0 && static_cast<uint32_t>(result) > deviceIndex) return 0;
  // Whatever failed (no such index, no device walk, a text that does not fit), the host is left
  // with texts it can read: every buffer it handed over holds an empty, terminated one.
  EmptyText(deviceNameUTF8, deviceNameLength);
  EmptyText(deviceUniqueIdUTF8, deviceUniqueIdLength);
  EmptyText(productIdUTF8, productIdLength);
  return -1;
}

// Walks the whole category, writes the texts of the device at deviceIndex and returns how many
// devices are listed, or -1 when a text could not be converted. The walk goes on after the match
// because the count is the result. A zero length means that text is not wanted. The caller holds
// the list lock.
int32_t DeviceInfoDS::GetDeviceInfo(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                    char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                                    uint32_t productIdLength) {
  HRESULT hr;
  ComPtr<IEnumMoniker> monikers = StartDeviceWalk(&hr);
  // This covers S_FALSE, the answer for no devices at all, and so the result is a count of 0
  // rather than an error. GetDeviceEntry still turns it into -1, since 0 is not above any index.
  if (hr != S_OK) {
    DiagnosticAt(Info, kSource, 236, "Failed to enumerate CLSID_SystemDeviceEnum, error 0x",
                 HexString(static_cast<uint32_t>(hr)), ". No webcam exist?");
    WriteDailyLogLine(_dsLogFile, "GetDeviceInfo", 236,
                      "[Q17Device]::GetDeviceInfo: Failed to enumerate CLSID_SystemDeviceEnum. hr=%p. No webcam "
                      "exist?\n",
                      DailyLogCode(hr));
    return 0;
  }

  // The arrow calls the enumerator's own Reset, which rewinds it to the first device. A dot here
  // would call the holder's Reset and release the enumerator.
  monikers->Reset();
  const bool productIdWanted = productIdUTF8 != nullptr && productIdLength != 0;
  int32_t count = 0;
  ComPtr<IMoniker> moniker;
  // Receive releases the previous moniker before the slot is filled again, so each pass holds one.
  // Next answers S_FALSE after the last device, which ends the loop.
  while (monikers->Next(1, moniker.Receive(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    // This and the two skips below leave the count alone, so a device that is passed over takes up
    // no index and DeviceCount agrees with GetDeviceEntry.
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReceiveVoid())) || !bag) continue;
    ScopedVariant name;
    // GetDeviceFilter has to try these two names in the same order, because for a device without a
    // path this name becomes its identifier.
    if (!ReadFirstProperty(bag.Get(), {Q17_WIDE("Description"), Q17_WIDE("FriendlyName")}, &name)) continue;
    if (ContainsAscii(name.text(), "(VFW)") || StartsWithIgnoringAsciiCase(name.text(), "Remote Camera Adapter")) {
      continue;
    }

    if (static_cast<uint32_t>(count) == deviceIndex) {
      int nameBytes = 0;  // with the terminator
      if (deviceNameLength != 0) {
        // The length of -1 makes the conversion include the terminator and count it, so the name
        // "Cam" gives 4. A buffer that is too small gives 0, not a shortened name.
        nameBytes = WideCharToMultiByte(CP_UTF8, 0, name.text(), -1, deviceNameUTF8,
                                        static_cast<int>(deviceNameLength), nullptr, nullptr);
        if (nameBytes == 0) {
          // The conversion may have left part of the name unterminated: GetDeviceEntry empties
          // every buffer after a -1.
          const DWORD error = GetLastError();
          DiagnosticAt(Info, kSource, 272, "Failed to convert device name to UTF8, ", "error = ", error);
          WriteDailyLogLine(_dsLogFile, "GetDeviceInfo", 272,
                            "[Q17Device]::GetDeviceInfo: Failed to convert device name to UTF8. hr=%p.\n",
                            DailyLogCode(static_cast<HRESULT>(error)));
          return -1;
        }
      }
      if (deviceUniqueIdLength != 0) {
        ScopedVariant path;
        DWORD idError = 0;
        // Without a path the name has to serve as the identifier. The checks in the branches below
        // make sure it can be stored before anything is written.
        if (ReadFirstProperty(bag.Get(), {Q17_WIDE("DevicePath")}, &path)) {
          if (WideCharToMultiByte(CP_UTF8, 0, path.text(), -1, deviceUniqueIdUTF8,
                                  static_cast<int>(deviceUniqueIdLength), nullptr, nullptr) == 0) {
            idError = GetLastError();
          }
        } else if (deviceUniqueIdUTF8 == nullptr) {
          // No buffer behind the length: refused as the conversion of a path refuses it.
          idError = ERROR_INVALID_PARAMETER;
        } else if (static_cast<uint32_t>(nameBytes) > deviceUniqueIdLength) {
          // The name stands in for the missing path but does not fit: refused like a path that
          // does not fit, rather than cut into another device's prefix.
          idError = kInsufficientBuffer;
        }
        if (idError != 0) {
          DiagnosticAt(Info, kSource, 300, "Failed to convert device ", "name to UTF8, error = ", idError);
          WriteDailyLogLine(_dsLogFile, "GetDeviceInfo", 300,
                            "[Q17Device]::GetDeviceInfo: Failed to convert device name to UTF8. hr=%p.\n",
                            DailyLogCode(static_cast<HRESULT>(idError)));
          return -1;
        }
        // The variant holds a string exactly when the path was read above, so this separates the
        // converted path from the missing one.
        if (path.text() != nullptr) {
          // The product id is cut out of the path just converted, so it is filled only when the
          // caller also asked for the unique id and the device has a path.
          if (productIdWanted) GetProductId(deviceUniqueIdUTF8, productIdUTF8, productIdLength);
        } else {
          // nameBytes is 0 when the caller asked for no name, and then there is nothing to copy.
          // Otherwise it counts the terminator, so the copy is terminated without a further step.
          if (nameBytes > 0) {
            memmove(deviceUniqueIdUTF8, deviceNameUTF8, static_cast<size_t>(nameBytes));
          } else {
            deviceUniqueIdUTF8[0] = 0;
          }
          DiagnosticAt(Info, kSource, 287, "Failed to get ", "deviceUniqueIdUTF8 using ", "deviceNameUTF8");
          WriteDailyLogLine(_dsLogFile, "GetDeviceInfo", 287,
                            "[Q17Device]::GetDeviceInfo: Failed to get deviceUniqueIdUTF8 using deviceNameUTF8. "
                            "uuid=%s\n",
                            deviceUniqueIdUTF8);
        }
      }
    }
    // Raised after the comparison with deviceIndex, so the first listed device has index 0.
    ++count;
  }

  if (deviceNameLength != 0) {
    // Buffers of an index that was not found hold the caller's bytes: read no further than given.
    const std::string nameText = BoundedText(deviceNameUTF8, deviceNameLength);
    const std::string idText = BoundedText(deviceUniqueIdUTF8, deviceUniqueIdLength);
    DiagnosticAt(Info, kSource, 321, "GetDeviceInfo", " ", nameText);
    // A null buffer is passed on as null, not as the empty text that BoundedText makes of it, so
    // the two cases stay apart at the logger.
    WriteDailyLogLine(_dsLogFile, "GetDeviceInfo", 321, "[Q17Device]::GetDeviceInfo: uuid=%s\n",
                      deviceUniqueIdUTF8 != nullptr ? idText.c_str() : nullptr);
  }
  return count;
}

void DeviceInfoDS::GetProductId(const char* devicePathUTF8, char* productIdUTF8, uint32_t productIdLength) {
  WriteDailyLogLine(_dsLogFile, "GetProductId", 1013, "[Q17Device]::GetProductId: begin.\n");
  productIdUTF8[0] = 0;
  int failure = 0;
  const char* prefix = strstr(devicePathUTF8, "\\\\?\\");
  if (prefix == nullptr) {
    failure = 1;
  } else {
    // Skips the four characters of the prefix; the doubled backslashes in the literal above are
    // single ones in the path.
    const char* start = prefix + 4;
    const char* first = strchr(start, '&');
    const char* second = first != nullptr ? strchr(first + 1, '&') : nullptr;
    if (first == nullptr) {
      failure = 2;
    } else if (second == nullptr) {
      failure = 3;
    } else {
      // The second '&' is not counted. The test against productIdLength uses >= to keep one byte
      // for the terminator: a 21-character id needs a buffer of 22. An id that does not fit is
      // refused whole, not shortened.
      const size_t length = static_cast<size_t>(second - start);
      if (length > kMaxProductIdLength || length >= productIdLength) {
        failure = 3;
      } else {
        memcpy(productIdUTF8, start, length);
        productIdUTF8[length] = 0;
      }
    }
  }
  // The failure number, less one, indexes both tables below, so their entries must stay in the
  // same order and number.
  if (failure != 0) {
    static const int32_t kFailureLines[] = {1020, 1030, 1044};
    static const char* const kFailureTexts[] = {"[Q17Device]::GetProductId: Failed to get the product Id-1.\n",
                                                "[Q17Device]::GetProductId: Failed to get the product Id-2.\n",
                                                "[Q17Device]::GetProductId: Failed to get the product Id-3.\n"};
    DiagnosticAt(Info, kSource, kFailureLines[failure - 1], "Failed to get the product Id");
    WriteDailyLogLine(_dsLogFile, "GetProductId", kFailureLines[failure - 1], "%s", kFailureTexts[failure - 1]);
    if (failure != 3) return;
  }
  WriteDailyLogLine(_dsLogFile, "GetProductId", 1046, "[Q17Device]::GetProductId: end.\n");
}

// Copies one entry of the last capability build. capIndex is a position in the list, not the
// driver's own mode number, which the entry carries as streamCapsIndex. On -1 the caller's
// structure is left unchanged.
int32_t DeviceInfoDS::GetWindowsCapability(int32_t capIndex, DirectShowCapability& windowsCapability) {
  ScopedSharedLock hold(_listLock);
  // The negative case is ruled out first, as the cast would turn it into a very large index.
  if (capIndex < 0 || static_cast<size_t>(capIndex) >= _directShowCapabilities.size()) return -1;
  WriteDailyLogLine(_dsLogFile, "GetWindowsCapability", 421, "[Q17Device]::GetWindowsCapability: capIndex=%d.\n",
                    capIndex);
  // Copied while the lock is held, so the caller's entry stays valid when a later build replaces
  // the list.
  windowsCapability = _directShowCapabilities[static_cast<size_t>(capIndex)];
  return 0;
}

int32_t DeviceInfoDS::DeviceIsBusy(const char* deviceUniqueIdUTF8) {
  ScopedSharedLock hold(_listLock);
  DiagnosticAt(Info, kSource, 444, "DeviceIsBusy", "begin.,name:", deviceUniqueIdUTF8);
  WriteDailyLogLine(_dsLogFile, "DeviceIsBusy", 444, "[Q17Device]::DeviceIsBusy: uuid=%s.\n", deviceUniqueIdUTF8);
  return 0;
}

// Keeps the address of the caller's filter pointer, not the filter, so
// CheckIfHasCrossbarBoxAndShow sees whatever filter is there when it runs. No reference is taken,
// and the pointed-to variable must live as long as it is set here.
void DeviceInfoDS::SetLiveCaptureFilter(IBaseFilter** liveCaptureFilter) { _liveCaptureFilter = liveCaptureFilter; }

// Finds the device an identifier names and binds it to a filter. The caller receives the reference
// and must release it, which the callers here do through ComPtr::Adopt; null means no match or a
// failed bind. The identifier must not be null, and the caller holds the list lock.
IBaseFilter* DeviceInfoDS::GetDeviceFilter(const char* deviceUniqueIdUTF8, char* productIdUTF8,
                                           uint32_t productIdLength) {
  const size_t idLength = strlen(deviceUniqueIdUTF8);
  if (idLength > kMaxDeviceIdLength) {
    DiagnosticAt(Info, kSource, 334, "Device name too long");
    WriteDailyLogLine(_dsLogFile, "GetDeviceFilter", 334, "[Q17Device]::GetDeviceFilter: Device name too long.\n");
    return nullptr;
  }
  HRESULT hr;
  ComPtr<IEnumMoniker> monikers = StartDeviceWalk(&hr);
  if (hr != S_OK) {
    DiagnosticAt(Info, kSource, 348, "Failed to enumerate CLSID_SystemDeviceEnum, error 0x",
                 HexString(static_cast<uint32_t>(hr)), ". No webcam exist?");
    WriteDailyLogLine(_dsLogFile, "GetDeviceFilter", 348,
                      "[Q17Device]::GetDeviceFilter: Failed to enumerate CLSID_SystemDeviceEnum, hr=%p\n", DailyLogCode(hr));
    return nullptr;
  }

  monikers->Reset();
  ComPtr<IBaseFilter> filter;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Receive(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReceiveVoid())) || !bag) continue;
    // The comparison below covers idLength characters, and over zero characters it would match the
    // first device.
    if (idLength == 0) continue;  // the empty identifier names no device
    ScopedVariant value;
    // One value stands for each device, the first of these it has. A device with a path is
    // therefore not found by its name, which agrees with GetDeviceInfo, where the name is the
    // identifier only if the path is missing.
    if (!ReadFirstProperty(bag.Get(), {Q17_WIDE("DevicePath"), Q17_WIDE("Description"), Q17_WIDE("FriendlyName")},
                           &value)) {
      continue;
    }
    char text[kPropertyBufferBytes];
    text[0] = 0;
    // A value that does not fit the buffer matches nothing, never by a cut prefix.
    if (WideCharToMultiByte(CP_UTF8, 0, value.text(), -1, text, kPropertyBufferBytes, nullptr, nullptr) == 0) {
      continue;
    }
    // Compares over the length of the identifier, so the first device whose value begins with it
    // is taken.
    if (strncmp(text, deviceUniqueIdUTF8, idLength) != 0) continue;

    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReceiveVoid());
    // A failed bind does not resume the search: the loop ends at the first match either way, and
    // the caller gets null.
    if (FAILED(hr)) {
      filter.Reset();
      DiagnosticAt(Error, kSource, 391, "Failed to bind to the selected ", "capture device ", static_cast<int>(hr));
      WriteDailyLogLine(_dsLogFile, "GetDeviceFilter", 391,
                        "[Q17Device]::GetDeviceFilter: Failed to bind to the selected capture device, hr=%p\n",
                        DailyLogCode(hr));
    }
    if (productIdUTF8 != nullptr && productIdLength != 0) {
      // Taken from the identifier, so an identifier that is a name and not a path yields an empty
      // product id.
      GetProductId(deviceUniqueIdUTF8, productIdUTF8, productIdLength);
    }
    break;
  }
  // Hands over the reference without changing its count; returning Get() would leave the caller
  // with a filter already released by the holder's destructor.
  return filter.Detach();
}

// Rebuilds both mode lists for one device and returns the number of entries. On -1 both lists are
// empty, while 0 means the device was read but offers no known mode. It takes no lock although
// others read the lists under a shared one, so the caller must hold _listLock exclusively.
int32_t DeviceInfoDS::CreateCapabilityMap(const char* deviceUniqueIdUTF8) {
  // Cleared before any check, so an early return cannot leave the modes of the previous device in
  // place.
  _capabilityList.clear();
  _directShowCapabilities.clear();
  WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 708, "[Q17Device]::CreateCapabilityMap: begin. uuid=%s.\n",
                    deviceUniqueIdUTF8);
  if (strlen(deviceUniqueIdUTF8) > kMaxDeviceIdLength) {
    DiagnosticAt(Info, kSource, 714, "Device name too long");
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 714,
                      "[Q17Device]::CreateCapabilityMap: Device name too long.\n");
    return -1;
  }
  DiagnosticAt(Info, kSource, 722, "CreateCapabilityMap called for device ", deviceUniqueIdUTF8);
  WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 722,
                    "[Q17Device]::CreateCapabilityMap: called for device. uuid=%s.\n", deviceUniqueIdUTF8);

  char productId[kProductIdBufferBytes];
  // Adopt takes over the reference GetDeviceFilter handed out. The constructor from a raw pointer
  // would add a second one, and the filter would never be freed.
  ComPtr<IBaseFilter> filter =
      ComPtr<IBaseFilter>::Adopt(GetDeviceFilter(deviceUniqueIdUTF8, productId, kProductIdBufferBytes));
  if (!filter) {
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 730,
                      "[Q17Device]::CreateCapabilityMap: DeviceInfoDS::GetDeviceFilter error. uuid=%s.\n",
                      deviceUniqueIdUTF8);
    return -1;
  }
  ComPtr<IPin> pin = ComPtr<IPin>::Adopt(GetOutputPin(filter.Get(), GUID_NULL));
  if (!pin) {
    DiagnosticAt(Info, kSource, 738, "Failed to get capture device output pin");
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 738,
                      "[Q17Device]::CreateCapabilityMap: Failed to get capture device output pin.\n");
    return -1;
  }
  {
    ComPtr<IAMExtDevice> external;
    // The answer serves the log alone, and the inner block releases the interface before the build
    // goes on.
    const HRESULT hr = filter.As(IID_IAMExtDevice, &external);
    if (SUCCEEDED(hr) && external) {
      DiagnosticAt(Info, kSource, 750, "This is an external device");
      WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 750,
                        "[Q17Device]::CreateCapabilityMap: This is an external device, hr=%p.\n", DailyLogCode(hr));
    }
  }
  ComPtr<IAMStreamConfig> streamConfig;
  if (FAILED(pin.As(IID_IAMStreamConfig, &streamConfig)) || !streamConfig) {
    DiagnosticAt(Info, kSource, 762, "Failed to get IID_IAMStreamConfig interface ", "from capture device");
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 762,
                      "[Q17Device]::CreateCapabilityMap: Failed to get IID_IAMStreamConfig interface from capture "
                      "device.\n");
    return -1;
  }
  // The frame-rate list is in use while this stays S_OK; one failed list call ends its use.
  ComPtr<IAMVideoControl> videoControl;
  HRESULT frameRateListState = filter.As(IID_IAMVideoControl, &videoControl);
  if (FAILED(frameRateListState)) {
    DiagnosticAt(Info, kSource, 775, "IID_IAMVideoControl Interface NOT SUPPORTED");
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 775,
                      "[Q17Device]::CreateCapabilityMap: IID_IAMVideoControl Interface NOT SUPPORTED error, hr=%p.\n",
                      DailyLogCode(frameRateListState));
  } else if (!videoControl) {
    // A success without an object is turned into a failure code, so the S_OK test in the mode loop
    // also guarantees that videoControl can be used.
    frameRateListState = E_NOINTERFACE;
  }

  int count = 0;
  int size = 0;
  HRESULT hr = streamConfig->GetNumberOfCapabilities(&count, &size);
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSource, 789, "Failed to GetNumberOfCapabilities");
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 789,
                      "[Q17Device]::CreateCapabilityMap: Failed to GetNumberOfCapabilities error, hr=%p.\n", DailyLogCode(hr));
    return -1;
  }
  // GetStreamCaps writes as many bytes as the driver says its capabilities block has; a size no
  // capabilities record comes near is refused. The device answered, so the refusal says what it
  // answered rather than pass for a failed call.
  std::vector<BYTE> capsBlock = StreamCapsBlock(size);
  if (capsBlock.empty()) {
    DiagnosticAt(Info, kSource, 793, "Capabilities block of ", size, " bytes refused as too large, count ", count);
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 793,
                      "[Q17Device]::CreateCapabilityMap: GetNumberOfCapabilities size=%d refused as too large, "
                      "count=%d.\n",
                      size, count);
    return -1;
  }
  WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 799,
                    "[Q17Device]::CreateCapabilityMap: GetNumberOfCapabilities count=%d size=%d.\n", count, size);

  // Prefer VideoInfo2 modes when some mode is interlaced or no VideoInfo mode exists.
  GUID preferredFormat = FORMAT_VideoInfo;
  if (count > 0) {
    bool videoInfoOffered = false;
    bool videoInfo2Offered = false;
    bool interlacedSeen = false;
    // The first pass only finds out which format types the device offers, because the choice has
    // to be made before any mode is listed. A mode that cannot be read is passed over here; the
    // second pass treats it as a failure of the whole build.
    for (int i = 0; i < count; ++i) {
      AM_MEDIA_TYPE* received = nullptr;
      hr = streamConfig->GetStreamCaps(i, &received, capsBlock.data());
      // Takes ownership before the result is looked at, so the media type is freed on every path,
      // the continue statements included.
      ScopedMediaType mediaType(received);
      if (hr != S_OK || !mediaType || !IsEqualGUID(mediaType->majortype, MEDIATYPE_Video)) continue;
      if (IsEqualGUID(mediaType->formattype, FORMAT_VideoInfo2)) {
        const VIDEOINFOHEADER2* header = FormatHeader<VIDEOINFOHEADER2>(mediaType.get());
        if (header == nullptr) continue;  // a mode whose block is short is listed nowhere
        DiagnosticAt(Info, kSource, 822, "Device support FORMAT_VideoInfo2");
        videoInfo2Offered = true;
        if (header->dwInterlaceFlags & AMINTERLACE_IsInterlaced) interlacedSeen = true;
      } else if (IsEqualGUID(mediaType->formattype, FORMAT_VideoInfo)) {
        if (FormatHeader<VIDEOINFOHEADER>(mediaType.get()) == nullptr) continue;
        DiagnosticAt(Info, kSource, 830, "Device support FORMAT_VideoInfo");
        videoInfoOffered = true;
      }
    }
    // With both formats and no interlaced mode VideoInfo is kept; with both and one interlaced
    // mode, or with VideoInfo2 alone, VideoInfo2 is chosen. Only one format is listed, so a mode
    // offered in both does not appear twice.
    if (videoInfo2Offered && (interlacedSeen || !videoInfoOffered)) preferredFormat = FORMAT_VideoInfo2;
  }

  for (int j = 0; j < count; ++j) {
    AM_MEDIA_TYPE* received = nullptr;
    hr = streamConfig->GetStreamCaps(j, &received, capsBlock.data());
    ScopedMediaType mediaType(received);
    if (hr != S_OK || !mediaType) {
      // A success without a media type would otherwise be logged with the code for success.
      if (hr == S_OK) hr = E_POINTER;
      DiagnosticAt(Info, kSource, 851, "Failed to GetStreamCaps");
      WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 851,
                        "[Q17Device]::CreateCapabilityMap: Failed to GetStreamCaps error, hr=%p.\n", DailyLogCode(hr));
      // Part of a device's modes is no list of them: both lists stay empty, in step.
      _capabilityList.clear();
      _directShowCapabilities.clear();
      return -1;
    }
    if (!IsEqualGUID(mediaType->majortype, MEDIATYPE_Video) || !IsEqualGUID(mediaType->formattype, preferredFormat)) {
      continue;
    }

    // Zeroed so that the fields not set below read as false: a VideoInfo mode has no interlace
    // flags, and canSetFrameRate is set only when the driver lists frame intervals.
    DirectShowCapability capability{};
    // The driver's number for the mode, which differs from the list position once a mode is
    // skipped. If modes 0 and 2 are kept, position 1 holds streamCapsIndex 2.
    capability.streamCapsIndex = j;
    REFERENCE_TIME frameTime = 0;
    if (IsEqualGUID(preferredFormat, FORMAT_VideoInfo2)) {
      const VIDEOINFOHEADER2* header = FormatHeader<VIDEOINFOHEADER2>(mediaType.get());
      if (header == nullptr) continue;
      capability.width = header->bmiHeader.biWidth;
      // The sign is kept as the driver gave it; in a bitmap header a negative height marks rows
      // stored from the top down.
      capability.height = header->bmiHeader.biHeight;
      frameTime = header->AvgTimePerFrame;
      capability.isInterlaced = (header->dwInterlaceFlags & AMINTERLACE_IsInterlaced) != 0;
    } else {
      const VIDEOINFOHEADER* header = FormatHeader<VIDEOINFOHEADER>(mediaType.get());
      if (header == nullptr) continue;
      capability.width = header->bmiHeader.biWidth;
      capability.height = header->bmiHeader.biHeight;
      frameTime = header->AvgTimePerFrame;
    }

    bool rateFromFrameTime = true;
    if (frameRateListState == S_OK) {
      LONG listSize = 0;
      LONGLONG* list = nullptr;
      SIZE dimensions = {capability.width, capability.height};
      // Overwrites the state that guards this block. After one answer other than S_OK the
      // remaining modes take their rate from the frame time without asking again.
      frameRateListState = videoControl->GetFrameRateList(pin.Get(), j, dimensions, &listSize, &list);
      if (frameRateListState == S_OK && listSize > 0 && list != nullptr) {
        const int64_t smallest = SmallestFrameInterval(list, listSize);
        // Zero would divide by zero on the next line; in that case the frame time supplies the
        // rate.
        if (smallest != 0) {
          // The shortest interval gives the highest rate. From intervals of 666666 and 333333 the
          // smaller gives 10000000 / 333333 = 30. The division drops the fraction, so 333334 gives
          // 29.
          capability.fps = static_cast<int32_t>(kUnitsPerSecond / smallest);
          capability.canSetFrameRate = true;
          rateFromFrameTime = false;
        }
      }
      // The list is allocated by the call and belongs to this code. It is freed after its last use
      // and whatever the call answered, since freeing null does nothing.
      CoTaskMemFree(list);
      if (rateFromFrameTime) {
        DiagnosticAt(Info, kSource, 912, "GetMaxAvailableFrameRate NOT SUPPORTED");
        WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 912,
                          "[Q17Device]::CreateCapabilityMap: GetMaxAvailableFrameRate NOT SUPPORTED.\n");
      }
    }
    // A frame time of zero or less gives a rate of 0, which avoids a division by zero and a
    // negative rate.
    if (rateFromFrameTime) capability.fps = frameTime >= 1 ? static_cast<int32_t>(kUnitsPerSecond / frameTime) : 0;

    const SubtypeRow* row = nullptr;
    for (const SubtypeRow& candidate : kSubtypeTable) {
      if (IsEqualGUID(mediaType->subtype, *candidate.subtype)) {
        row = &candidate;
        break;
      }
    }
    // A mode of an unknown subtype is logged and left out of both lists, and the build goes on
    // with the next one.
    if (row == nullptr) {
      const std::string subtypeText = GuidText(mediaType->subtype);
      DiagnosticAt(Warning, kSource, 968, "Device support unknown media type ", subtypeText, ", width ",
                   capability.width, ", height ", capability.height);
      WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 968,
                        "[Q17Device]::CreateCapabilityMap: Device support unknown media type=%s, width=%d, "
                        "height=%d\n",
                        subtypeText.c_str(), capability.width, capability.height);
      continue;
    }
    // The subtype is reported as UYVY like its neighbour in the table, so this log line is what
    // tells the two apart.
    if (IsEqualGUID(*row->subtype, kHdycSubtype)) {
      DiagnosticAt(Info, kSource, 957, "Device support HDYC.");
      WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 957, "[Q17Device]::CreateCapabilityMap: Device support HDYC.\n");
    }
    capability.type = row->type;

    // Both lists grow in the same pass with nothing between that could skip one of them. That
    // keeps position n in each describing the same mode, which GetWindowsCapability depends on.
    _capabilityList.push_back(VideoCaptureCapability{capability.width, capability.height, capability.fps,
                                                     capability.type, capability.isInterlaced});
    _directShowCapabilities.push_back(capability);
    DiagnosticAt(Info, kSource, 982, "Camera capability, width:", capability.width, " height:", capability.height,
                 " type:", capability.type, " fps:", capability.fps);
    WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 982,
                      "[Q17Device]::CreateCapabilityMap: Camera capability capIdx=%d, width=%d height=%d, type=%d, "
                      "fps=%d\n",
                      j, capability.width, capability.height, static_cast<int>(capability.type), capability.fps);
  }

  // The device's objects go back before the build ends, in the reverse order of their making.
  videoControl.Reset();
  streamConfig.Reset();
  pin.Reset();
  filter.Reset();

  SetCachedDeviceId(deviceUniqueIdUTF8);
  // The cached text is read back and compared, which detects a failed update without needing a
  // result from the call.
  if (_cachedDeviceId == nullptr || strcmp(_cachedDeviceId, deviceUniqueIdUTF8) != 0) {
    // The cache could not take the identifier and still names the earlier device: answering from
    // these lists for that device would hand out this device's modes.
    _capabilityList.clear();
    _directShowCapabilities.clear();
    return -1;
  }
  const size_t entries = _capabilityList.size();
  DiagnosticAt(Info, kSource, 1000, "CreateCapabilityMap ", static_cast<unsigned>(entries));
  WriteDailyLogLine(_dsLogFile, "CreateCapabilityMap", 1000,
                    "[Q17Device]::CreateCapabilityMap: end. map_size=%d, uuid=%s \n", static_cast<int>(entries),
                    deviceUniqueIdUTF8);
  return static_cast<int32_t>(entries);
}

// Shows the property pages of a device's filter and returns -1 if the filter or its pages cannot
// be had. The dialog is modal and the shared lock is held until it closes, so a caller that wants
// _listLock exclusively waits for the user.
int32_t DeviceInfoDS::DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8, const char* dialogTitleUTF8,
                                                      HWND parentWindow, uint32_t positionX, uint32_t positionY) {
  ScopedSharedLock hold(_listLock);
  WriteDailyLogLine(_dsLogFile, "DisplayCaptureSettingsDialogBox", 1060,
                    "[Q17Device]::DisplayCaptureSettingsDialogBox: begin. uuid=%s \n", deviceUniqueIdUTF8);
  ComPtr<IBaseFilter> filter;
  if (deviceUniqueIdUTF8 != nullptr) filter = ComPtr<IBaseFilter>::Adopt(GetDeviceFilter(deviceUniqueIdUTF8));
  if (!filter) {
    WriteDailyLogLine(_dsLogFile, "DisplayCaptureSettingsDialogBox", 1064,
                      "[Q17Device]::DisplayCaptureSettingsDialogBox: GetDeviceFilter error. \n");
    return -1;
  }
  ComPtr<ISpecifyPropertyPages> pPages;
  HRESULT hr = filter.As(IID_ISpecifyPropertyPages, &pPages);
  if (FAILED(hr) || !pPages) {
    WriteDailyLogLine(_dsLogFile, "DisplayCaptureSettingsDialogBox", 1074,
                      "[Q17Device]::DisplayCaptureSettingsDialogBox: QueryInterface(IID_ISpecifyPropertyPages, "
                      "(LPVOID*)&pPages) error. hr=%p \n",
                      DailyLogCode(hr));
    return -1;
  }
  // Starts out empty, so the structure holds defined values whatever GetPages does with it.
  CAUUID pages = {0, nullptr};
  hr = pPages->GetPages(&pages);
  if (FAILED(hr)) {
    WriteDailyLogLine(_dsLogFile, "DisplayCaptureSettingsDialogBox", 1080,
                      "[Q17Device]::DisplayCaptureSettingsDialogBox: pPages->GetPages(&uuid) error. hr=%p \n",
                      DailyLogCode(hr));
    return -1;
  }

  WCHAR caption[kCaptionUnits + 1];
  caption[0] = 0;
  if (dialogTitleUTF8 != nullptr) {
    // A first call without a buffer asks for the size, terminator included: "Camera" needs 7. Zero
    // means the title could not be converted, and the caption stays empty.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, dialogTitleUTF8, -1, nullptr, 0);
    if (needed > 0 && needed <= kCaptionUnits) {
      MultiByteToWideChar(CP_UTF8, 0, dialogTitleUTF8, -1, caption, kCaptionUnits);
    } else if (needed > kCaptionUnits) {
      // Too long for the caption: keep what fits, never half a surrogate pair.
      std::unique_ptr<WCHAR[]> whole(new (std::nothrow) WCHAR[static_cast<size_t>(needed)]);
      if (whole && MultiByteToWideChar(CP_UTF8, 0, dialogTitleUTF8, -1, whole.get(), needed) == needed) {
        // 254 units and the terminator fill the 255. If unit 253, the last one kept, is the first
        // half of a surrogate pair, its second half would be cut off, so the next line keeps 253
        // units instead.
        size_t keep = kCaptionUnits - 1;
        if (whole[keep - 1] >= 0xD800 && whole[keep - 1] <= 0xDBFF) --keep;
        memcpy(caption, whole.get(), keep * sizeof(WCHAR));
        caption[keep] = 0;
      }
    }
  }
  // The array borrows the pointer without a reference, so the filter must stay held until the
  // dialog has closed.
  IUnknown* objects[] = {filter.Get()};
  OleCreatePropertyFrame(parentWindow, positionX, positionY, caption, 1, objects, pages.cElems, pages.pElems,
                         LOCALE_USER_DEFAULT, 0, nullptr);
  // GetPages allocates the array and leaves it to the caller to free, which has to wait until the
  // dialog has finished with it.
  CoTaskMemFree(pages.pElems);
  pPages.Reset();
  filter.Reset();
  WriteDailyLogLine(_dsLogFile, "DisplayCaptureSettingsDialogBox", 1111,
                    "[Q17Device]::DisplayCaptureSettingsDialogBox: end. uuid=%s \n", deviceUniqueIdUTF8);
  return 0;
}

// Returns 1 when the device has a crossbar with property pages, and 0 when it has none or no
// device matches. It returns -1 if the walk or the graph builder fails, -2 if the filter graph
// cannot be made and -3 if the device cannot be bound. bShow decides whether the pages are
// displayed and does not change the result.
int32_t DeviceInfoDS::CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow, HWND parentWindow) {
  WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1123,
                    "[Q17Device]::CheckIfHasCrossbarBoxAndShow: begin. uuid=%s \n", deviceUniqueIdUTF8);
  ScopedSharedLock hold(_listLock);
  // strstr and strcmp need a real string, so a null identifier is replaced before either sees it.
  const char* id = deviceUniqueIdUTF8 != nullptr ? deviceUniqueIdUTF8 : "";
  if (strstr(id, "MAXHUB") != nullptr) {
    DiagnosticAt(Info, kSource, 1131, "CheckIfHasCrossbarBoxAndShow", "No need check crossbar for maxhub");
    WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1131,
                      "[Q17Device]::CheckIfHasCrossbarBoxAndShow: No need check crossbar for maxhub.\n");
    return 0;
  }
  HRESULT hr;
  ComPtr<IEnumMoniker> monikers = StartDeviceWalk(&hr);
  // No devices at all, S_FALSE, also ends here with -1, unlike in GetDeviceInfo, where it is a
  // count of 0.
  if (hr != S_OK) {
    DiagnosticAt(Info, kSource, 1142, "[CheckIfHasCrossbarBoxAndShow], Failed to enumerate ",
                 "CLSID_SystemDeviceEnum, error :", static_cast<int>(hr), " No webcam exist?");
    WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1142,
                      "[Q17Device]::CheckIfHasCrossbarBoxAndShow: [CheckIfHasCrossbarBoxAndShow], Failed to "
                      "enumerate CLSID_SystemDeviceEnum, error. hr=%p \n",
                      DailyLogCode(hr));
    return -1;
  }
  DiagnosticAt(Info, kSource, 1150, "CheckIfHasCrossbarBoxAndShow", ", ", deviceUniqueIdUTF8, ", bShow =",
               bShow ? 1 : 0, ",parentWindow=", static_cast<const void*>(parentWindow));
  WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1150,
                    "[Q17Device]::CheckIfHasCrossbarBoxAndShow: bShow=%d, parentWindow=%p. \n", bShow ? 1 : 0,
                    static_cast<const void*>(parentWindow));
  monikers->Reset();

  hr = S_OK;
  int32_t result = 0;
  {
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IGraphBuilder> graph;
    const HRESULT created = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ICaptureGraphBuilder2, builder.ReceiveVoid());
    // The graph is attempted only if the builder exists. Otherwise it repeats the builder's error,
    // which the first test below catches, so the two failures keep separate results.
    const HRESULT graphCreated =
        FAILED(created) ? created
                        : CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                           IID_IGraphBuilder, graph.ReceiveVoid());
    if (FAILED(created)) {
      WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1166,
                        "[Q17Device]::CheckIfHasCrossbarBoxAndShow: CoCreateInstance CLSID_CaptureGraphBuilder2 "
                        "error, hr=%p \n",
                        DailyLogCode(created));
      hr = created;
      result = -1;
    } else if (FAILED(graphCreated)) {
      WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1176,
                        "[Q17Device]::CheckIfHasCrossbarBoxAndShow: CoCreateInstance CLSID_FilterGraph error, hr=%p \n",
                        DailyLogCode(graphCreated));
      hr = graphCreated;
      result = -2;
    } else {
      // The builder searches within the graph it is given, so this must come before any
      // FindInterface.
      builder->SetFiltergraph(graph.Get());
      ComPtr<IMoniker> moniker;
      while (monikers->Next(1, moniker.Receive(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReceiveVoid());
        if (FAILED(hr) || !bag) {
          WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1188,
                            "[Q17Device]::CheckIfHasCrossbarBoxAndShow: pMoniker->BindToStorage error, hr=%p \n",
                            DailyLogCode(hr));
          continue;
        }
        char path[kPropertyBufferBytes];
        memset(path, 0, sizeof(path));
        int pathBytes = 0;
        {
          ScopedVariant value;
          // Only the path is read here, with no fallback to a name, and the comparison below is
          // exact. An identifier that is a device name finds nothing and the result stays 0.
          hr = bag->Read(Q17_WIDE("DevicePath"), value.get(), nullptr);
          if (SUCCEEDED(hr) && value.text() != nullptr) {
            pathBytes = WideCharToMultiByte(CP_UTF8, 0, value.text(), -1, path, kPropertyBufferBytes, nullptr, nullptr);
          }
        }
        // A path too long for the buffer matches nothing.
        if (FAILED(hr) || pathBytes == 0 || strcmp(path, id) != 0) continue;

        // Holds a reference only when the filter is bound here. The raw pointer beside it serves
        // both cases, so a borrowed filter is not released by this method.
        ComPtr<IBaseFilter> bound;
        IBaseFilter* filter = nullptr;
        // Two tests, because the address may not have been set, and the variable it points to may
        // hold no filter at the moment.
        if (_liveCaptureFilter != nullptr && *_liveCaptureFilter != nullptr) {
          filter = *_liveCaptureFilter;  // borrowed from the capture module's graph
        } else {
          hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, bound.ReceiveVoid());
          if (FAILED(hr) || !bound) {
            result = -3;
            break;
          }
          filter = bound.Get();
          // A newly bound filter belongs to no graph yet and has to join this one before the
          // builder can search from it. The borrowed filter is already in its own graph and is not
          // added.
          graph->AddFilter(filter, nullptr);
        }

        ComPtr<IAMCrossbar> crossbar;
        // Tries the interleaved capture pin, then the video capture pin, then anything upstream of
        // the filter. Each further search runs only if the one before it failed, and ReceiveVoid
        // empties the slot first.
        hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, filter, IID_IAMCrossbar,
                                    crossbar.ReceiveVoid());
        if (FAILED(hr)) {
          hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter, IID_IAMCrossbar,
                                      crossbar.ReceiveVoid());
        }
        if (FAILED(hr)) {
          hr = builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, filter, IID_IAMCrossbar, crossbar.ReceiveVoid());
        }
        ComPtr<ISpecifyPropertyPages> crossbarPages;
        if (SUCCEEDED(hr) && crossbar) hr = crossbar.As(IID_ISpecifyPropertyPages, &crossbarPages);
        if (SUCCEEDED(hr) && crossbarPages) {
          CAUUID pages = {0, nullptr};
          hr = crossbarPages->GetPages(&pages);
          if (SUCCEEDED(hr) && pages.cElems >= 1) {
            if (bShow) {
              IUnknown* objects[] = {crossbar.Get()};
              hr = OleCreatePropertyFrame(parentWindow, 30, 30, nullptr, 1, objects, pages.cElems, pages.pElems, 0,
                                          0, nullptr);
            }
            // Set whether or not the pages were shown, and also when the dialog itself failed: the
            // result says that the crossbar has pages.
            result = 1;
          }
          // Reached after a failed GetPages too; the structure started out with a null pointer,
          // which may be freed without effect.
          CoTaskMemFree(pages.pElems);
        }
        // The crossbar's interfaces are released before the graph lets go of the filter they were
        // found through.
        crossbarPages.Reset();
        crossbar.Reset();
        graph->RemoveFilter(filter);
        // Paths are compared whole, so the first match is the device asked for and the walk can
        // stop.
        break;
      }
    }
    DiagnosticAt(Info, kSource, 1273, "CheckIfHasCrossbarBoxAndShow end, hr[", static_cast<int>(hr), "], ret[",
                 result, "].");
    WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1273,
                      "[Q17Device]::CheckIfHasCrossbarBoxAndShow: end. hr=%p, ret[%d] \n", DailyLogCode(hr), result);
  }
  WriteDailyLogLine(_dsLogFile, "CheckIfHasCrossbarBoxAndShow", 1281,
                    "[Q17Device]::CheckIfHasCrossbarBoxAndShow: release end. uuid=%s \n", deviceUniqueIdUTF8);
  return result;
}

}  // namespace q17
