// Q17VideoCapture: the library's whole public interface. A host includes this header and nothing
// else of the library, links the import library (or the shared library on the host build) and
// drives the capture devices through the classes and functions below.
//
// A host lists the devices and their modes through a VideoCapture::DeviceInfo
// (CreateDeviceInfoOBJ), opens one device by its unique id (CreateVideoCaptureOBJ), registers a
// RawFrameCallback, calls StartCapture with the mode it wants, receives every frame on the
// capture's streaming thread, calls StopCapture and finally DestroyVideoCaptureOBJ.
//
// The classes are a binary interface: a host compiled against this header calls through their
// virtual tables, so neither the order of their virtual operations nor the layout of the records
// may change.
#ifndef Q17_VIDEO_CAPTURE_H_
#define Q17_VIDEO_CAPTURE_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>  // HWND, exactly as the system declares it
#else
// The host build's window handle: an opaque pointer, as on Windows.
struct HWND__;
typedef struct HWND__* HWND;
#endif

#if defined(_WIN32)
#if defined(Q17_VIDEO_CAPTURE_EXPORTS)
#define Q17_VIDEO_CAPTURE_API __declspec(dllexport)
#else
#define Q17_VIDEO_CAPTURE_API __declspec(dllimport)
#endif
#else
#define Q17_VIDEO_CAPTURE_API __attribute__((visibility("default")))
#endif

// Pixel formats of captured frames. The values are fixed.
enum class VideoType : int32_t {
  Unknown = 0,
  I420 = 1,
  IYUV = 2,
  RGB24 = 3,
  ABGR = 4,
  ARGB = 5,
  ARGB4444 = 6,
  RGB565 = 7,
  ARGB1555 = 8,
  YUY2 = 9,
  YV12 = 10,
  UYVY = 11,
  MJPEG = 12,
  NV21 = 13,
  NV12 = 14,
  BGRA = 15,
};

// A clockwise rotation in degrees; 0, 90, 180 and 270 can be applied to the converted frames.
typedef int32_t FrameRotation;

// One capture mode. The field order and widths are fixed.
struct VideoCaptureCapability {
  int32_t width;   // pixels
  int32_t height;  // pixels; negative in a frame's capability when its rows arrive bottom-up
  int32_t fps;     // frames per second; 0 in a frame's capability
  VideoType type;
  bool isInterlaced;
};

// Implemented by the host to receive frames. The library calls only OnCaptureData, on the
// capture's streaming thread with the capture's lock held (so it must not wait for another call
// into the same VideoCapture), and never destroys the object.
// The slot order of this class is a binary contract: OnCaptureData is slot 0.
class RawFrameCallback {
 public:
  // The frame's bytes as the device delivered them (valid only during the call), their length,
  // the capability that describes them and the capture time.
  virtual int32_t OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                                int64_t captureTime) = 0;

 protected:
  virtual ~RawFrameCallback() {}
};

// One opened capture device. Made by Create (or CreateVideoCaptureOBJ) and destroyed only by
// Destroy (or DestroyVideoCaptureOBJ).
// The slot order of this class is a binary contract: slots 0 to 10 are the operations below in
// this order, then the virtual destructor.
class Q17_VIDEO_CAPTURE_API VideoCapture {
 public:
  // Device and mode information.
  // The slot order of this class is a binary contract: slots 0 to 8 are the operations below in
  // this order, then the virtual destructor. Every device unique id is a NUL-terminated UTF-8
  // string.
  class DeviceInfo {
   public:
    // The number of video input devices.
    virtual int32_t DeviceCount() = 0;
    // Name, unique id and product id of one device, each written NUL-terminated into a buffer
    // of the given length; 0 or -1.
    virtual int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                   char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength,
                                   char* productIdUTF8, uint32_t productIdLength) = 0;
    // The number of the device's modes, or -1.
    virtual int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) = 0;
    // One mode of the device; 0 or -1. On failure the record is all zero.
    virtual int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                                  VideoCaptureCapability& capability) = 0;
    // Not supported: writes 0 and answers -1.
    virtual int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) = 0;
    // The index of the device's mode closest to the request, written to resulting; or -1 (and
    // resulting all zero).
    virtual int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                             const VideoCaptureCapability& requested,
                                             VideoCaptureCapability& resulting) = 0;
    // Shows the device's own settings dialog (modal); 0 or -1.
    virtual int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8,
                                                    const char* dialogTitleUTF8, HWND parentWindow,
                                                    uint32_t positionX, uint32_t positionY) = 0;
    // Looks for a crossbar upstream of the device and, when bShow, shows its dialog.
    virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                 HWND parentWindow) = 0;
    // Always 0.
    virtual int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) = 0;
    // Frees this object only; DestroyDeviceInfoOBJ does not call it.
    virtual ~DeviceInfo() {}
  };

  // Opens the device whose unique id begins with deviceUniqueIdUTF8; null when it cannot be
  // opened. A device that another program holds opens, and StartCapture reports -666.
  static VideoCapture* Create(const char* deviceUniqueIdUTF8);
  // Destroys the object when the pointer is not null (stopping its capture) and sets it to null.
  static void Destroy(VideoCapture*& capture);
  // A new device-information object; never null.
  static DeviceInfo* CreateDeviceInfo();

  VideoCapture();
  VideoCapture(const VideoCapture& other);
  // Copies nothing.
  VideoCapture& operator=(const VideoCapture& other);

  // Slot 0: the host's frame receiver, not owned; null stops the delivery.
  virtual void RegisterCaptureCallback(RawFrameCallback* callback) = 0;
  // Slot 1: clears the library's internal frame sink; the host's callback keeps receiving frames.
  virtual void DeregisterFrameSink() = 0;
  // Slot 2: starts capturing in the requested mode; 0 on success, -666 when the device is in use.
  virtual int32_t StartCapture(const VideoCaptureCapability& capability) = 0;
  // Slot 3: stops capturing; 0 on success. Keep the callback alive until this has returned.
  virtual int32_t StopCapture() = 0;
  // Slot 4: the unique id of the opened device.
  virtual const char* CurrentDeviceId() const = 0;
  // Slot 5.
  virtual bool CaptureStarted() = 0;
  // Slot 6: the mode last requested, as the device rules adjusted it.
  virtual int32_t GetRequestedCapability(VideoCaptureCapability& capability) = 0;
  // Slot 7.
  virtual int32_t SetFrameRotation(FrameRotation rotation) = 0;
  // Slot 8.
  virtual bool SetRotationApplied(bool enable) = 0;
  // Slot 9.
  virtual bool IsRotationApplied() = 0;
  // Slot 10.
  virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                               HWND parentWindow) = 0;

 protected:
  // Slot 11; reached only through Destroy and DestroyVideoCaptureOBJ.
  virtual ~VideoCapture();
};

// The same operations as plain functions, exported under these undecorated names.
extern "C" {
Q17_VIDEO_CAPTURE_API VideoCapture* CreateVideoCaptureOBJ(const char* deviceUniqueIdUTF8);
Q17_VIDEO_CAPTURE_API void DestroyVideoCaptureOBJ(VideoCapture** capture);
Q17_VIDEO_CAPTURE_API VideoCapture::DeviceInfo* CreateDeviceInfoOBJ();
// Sets *deviceInfo to null and destroys nothing: other copies of the pointer stay usable.
Q17_VIDEO_CAPTURE_API void DestroyDeviceInfoOBJ(VideoCapture::DeviceInfo** deviceInfo);
}

#endif  // Q17_VIDEO_CAPTURE_H_
