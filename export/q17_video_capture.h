// Q17VideoCapture: the library's whole public interface. A host includes this header and nothing
// else of the library, links the import library (or the shared library on the host build) and
// drives the capture devices through the classes and functions below.
//
// A host lists the devices and their modes through a VideoCapture::DeviceInfo
// (CreateDeviceInfoOBJ), opens one device by its unique id (CreateVideoCaptureOBJ), registers a
// RawFrameCallback, calls StartCapture with the mode it wants, receives every frame on the
// capture's streaming thread, calls StopCapture and finally DestroyVideoCaptureOBJ.
//
// Unique ids. A device's unique id is its device path, or its name when it has no path (as
// GetDeviceEntry writes it). Create and the DeviceInfo queries that take an id (the capability
// queries and DisplayCaptureSettingsDialogBox) also accept the beginning of an id and take the
// first device, in the system's order, whose id begins with it; the empty text names no device,
// and neither does a text longer than 1024 bytes. The comparison is case-sensitive, except that
// GetCapability and GetBestMatchedCapability answer from the modes they last read when the text
// equals the one those were read for, ignoring the case of ASCII letters.
// CheckIfHasCrossbarBoxAndShow alone wants a whole device path. A capture object keeps the text
// it was created with: CurrentDeviceId answers that text, not the whole id, and the library's
// rules for individual devices (see StartCapture) search that text, so pass the whole id.
//
// Threads and COM. Every call may come from any host thread. The DeviceInfo operations may run
// at the same time, on one object or several. While a settings or crossbar dialog of an object is
// open, a capability query on that object that reads a device's modes (NumberOfCapabilities
// always does, the other two when asked about another device than the last) waits until the
// dialog is closed.
// StartCapture and StopCapture of one VideoCapture may be called at the same time from two
// threads: they take turns, and the capture ends in the state of the call that finished last
// (stopped, or running and delivering). RegisterCaptureCallback may be called at any time.
// Destroy must not run at the same time as another call on the same object.
// The host need not initialise COM. CreateDeviceInfoOBJ (and CreateDeviceInfo) initialise COM
// on the calling thread in the multithreaded apartment and never undo it. CreateVideoCaptureOBJ
// (and Create) do the same for the calling thread, and DestroyVideoCaptureOBJ (and Destroy)
// undo it on their calling thread: create and destroy a capture object on the same thread.
// A thread's COM initialisation also ends when the thread ends. A thread that did not
// initialise COM may call the objects only while the multithreaded apartment exists, that is
// while some thread that is in it (one that created a library object, for instance) is alive:
// once the creating thread has ended, the DeviceInfo queries of such a thread fail. So create the
// objects on a thread that outlives their use, or initialise COM in the multithreaded apartment
// (CoInitializeEx with COINIT_MULTITHREADED) on every thread that calls the library. On a thread
// already in a single-threaded apartment the library uses that apartment as it is and undoes
// nothing; call such objects only from that thread.
// Frames arrive on the capture's streaming thread (named "q17_video_capture"), see
// RawFrameCallback.
//
// Binary interface. The DLL is built with mingw-w64 g++: the classes are a binary interface, so
// neither the order of their virtual operations nor the layout of the records may change. In the
// virtual tables each virtual destructor takes two slots (g++'s complete and deleting
// destructors), and the static and special members of VideoCapture are exported under g++'s
// decorated names (for example _ZN12VideoCapture6CreateEPKc). A host built with g++ may use
// everything here. A host built with another compiler (MSVC, for one) uses the four plain
// functions at the end of this header, calls the operations in slots 0 to 10 of VideoCapture and
// 0 to 8 of VideoCapture::DeviceInfo, implements slot 0 of RawFrameCallback, and never destroys
// an object through its virtual destructor (no delete): DestroyVideoCaptureOBJ and
// DestroyDeviceInfoOBJ are the only ways to let go of the objects. The 32-bit DLL uses the
// platform's default calling conventions: cdecl for the plain functions, thiscall for the
// operations.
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

// Pixel formats. The values are fixed. Frames reach a host only as I420, YUY2, UYVY, RGB24 or
// MJPEG, whatever the mode was listed as: the library's sink takes no other type, a DV device's
// frames arrive decoded as YUY2, and a mode listed as IYUV or RGB565 cannot be captured
// (StartCapture answers Q17_CAPTURE_CONNECT_FAILED when the best match is such a mode).
// Byte order in memory, first byte first:
// - I420: the Y plane (width x height bytes), then the U (Cb) plane, then the V (Cr) plane, each
//   chroma plane (width + 1) / 2 x (height + 1) / 2 bytes, rows without padding.
// - IYUV: in a device's media type the same layout as I420 under another code. The library's own
//   conversion takes IYUV for YV12 (V plane before U), which only matters for its internal I420
//   frames (see SetFrameRotation).
// - YV12: as I420 with the V plane before the U plane.
// - YUY2: Y0 U Y1 V for each pair of pixels; UYVY: U Y0 V Y1.
// - RGB24: three bytes a pixel, blue, green, red; rows of exactly 3 x width bytes (widths that
//   need row padding are not taken). A frame's capability has a negative height when its rows
//   arrive bottom-up, the usual order of RGB24 from a device.
// - ARGB: four bytes a pixel, blue, green, red, alpha (the 32-bit value 0xAARRGGBB read on a
//   little-endian machine). BGRA: alpha, red, green, blue (the value 0xBBGGRRAA).
// - MJPEG: one JPEG picture a frame, of varying length.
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

// A clockwise rotation in degrees; 0, 90, 180 and 270 can be applied to the library's internal
// I420 frames (see SetFrameRotation).
typedef int32_t FrameRotation;

// What StartCapture and StopCapture answer. Plain names at global scope, so that a host may
// compare the int32_t results with them.
enum Q17CaptureResult : int32_t {
  // Started (frames flow), or stopped.
  Q17_CAPTURE_OK = 0,
  // StartCapture: another program holds the device. Nothing runs; once the device is free, the
  // next StartCapture on the same object captures.
  Q17_CAPTURE_DEVICE_IN_USE = -666,
  // StartCapture: the device refused to run for another reason, or, after an earlier refusal,
  // still refuses to stop before it can run again. Nothing runs; StartCapture may be called again
  // once the cause has passed. After a refused run, every mode this object sets up is chosen for
  // 640x360 (its high-definition modes stay off until it is destroyed; a new object has them).
  Q17_CAPTURE_RUN_FAILED = -7,
  // StopCapture: the device refused to stop. No frame reaches the callback after StopCapture
  // has returned, whatever its answer; StopCapture or StartCapture may be called again.
  Q17_CAPTURE_STOP_FAILED = -8,
  // StartCapture, -11 to -18: the requested mode could not be set up, so nothing runs and no
  // frame is delivered; the same request fails again with the same code while its cause lasts,
  // and another mode may succeed.
  // The look-up of a 640x360 mode (for a 640x360 request, or for a device kept to 640x360) found
  // none, for instance because the device's modes cannot be read.
  Q17_CAPTURE_NO_STANDARD_MODE = -11,
  // No mode of the device comes near the request (for example a height of 0 or below), or the
  // device's modes cannot be read.
  Q17_CAPTURE_NO_MATCHING_MODE = -12,
  // The best match was 641 to 959 pixels wide, and no mode comes near 640x360 instead.
  Q17_CAPTURE_NO_FALLBACK_MODE = -13,
  // The mode chosen could not be found again in the device's list.
  Q17_CAPTURE_MODE_LOST = -14,
  // The device's record of the chosen mode could not be read.
  Q17_CAPTURE_MODE_UNREADABLE = -15,
  // The device offers no stream configuration on its capture output.
  Q17_CAPTURE_NO_STREAM_CONFIG = -16,
  // The device refused the chosen format.
  Q17_CAPTURE_FORMAT_REFUSED = -17,
  // The device could not be connected to the library's sink in the chosen mode (a type the sink
  // does not take, or a connection the system refused).
  Q17_CAPTURE_CONNECT_FAILED = -18
};

// One capture mode. The field order and widths are fixed.
struct VideoCaptureCapability {
  int32_t width;   // pixels
  int32_t height;  // pixels; negative in a frame's capability when its rows arrive bottom-up
  int32_t fps;     // frames per second; 0 in a frame's capability
  VideoType type;
  bool isInterlaced;
};

// Implemented by the host to receive frames. The library calls only OnCaptureData, on the
// capture's streaming thread with the capture's lock held, and never destroys the object.
// From inside OnCaptureData a host may call, on the same VideoCapture, RegisterCaptureCallback
// (null stops the delivery from the next frame on), SetFrameRotation, SetRotationApplied,
// IsRotationApplied, GetRequestedCapability, CurrentDeviceId and DeregisterFrameSink. It must not
// call StartCapture, StopCapture, Destroy or DestroyVideoCaptureOBJ of that object, nor wait for a
// thread that is inside one of them: those wait for the streaming thread, which is waiting for
// the callback. While the callback runs, no further frame of that capture is delivered, and a
// call from another thread that needs the capture's lock (StopCapture, a StartCapture that changes
// the mode, GetRequestedCapability, SetFrameRotation, DeregisterFrameSink) waits for at most the
// frame being delivered, however fast frames follow each other.
// The slot order of this class is a binary contract: OnCaptureData is slot 0.
class RawFrameCallback {
 public:
  // The frame's bytes as the device delivered them (valid only during the call), their length,
  // the capability that describes them (width, height, negative for bottom-up rows, and type; fps
  // is 0) and the capture time, which is always 0. The answer is not used; return 0.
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
    // The number of video input devices the library lists (devices whose name holds "(VFW)" or
    // begins with "Remote Camera Adapter", in any letter case, are left out). Each call asks the
    // system afresh, so indexes may move when devices come or go.
    virtual int32_t DeviceCount() = 0;
    // Name, unique id and product id of device deviceIndex (0 to DeviceCount() - 1), each written
    // NUL-terminated into the host's buffer of the given length in bytes; a length of 0 leaves
    // that buffer alone. 0 when the entry was written. -1 when there is no such device, or when
    // the name or unique-id buffer is too small or null with a length above 0; after a -1 every
    // buffer given with a length above 0 holds the empty text, and nothing is written through a
    // null one.
    // - The unique id is the device path, or the name when the device has none. 256 bytes hold the
    //   id of every device the library can open (a longer id matches no device in Create and the
    //   queries). With deviceUniqueIdLength 0 no product id is written either.
    // - No length suffices for every name: a name that does not fit answers -1; ask again with a
    //   larger buffer.
    // - The product id is the part of the path after "\\?\" up to its second '&' (for example
    //   usb#vid_1d6b&pid_0102), at most 128 bytes: 129 bytes always suffice. A path without such
    //   a part, or a product-id buffer too small for it, gives the empty product id and still
    //   answers 0. For a device without a path the product-id buffer is left as it was given.
    virtual int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                   char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength,
                                   char* productIdUTF8, uint32_t productIdLength) = 0;
    // The number of the device's modes, or -1 (no such device, or its modes cannot be read). It
    // reads the device's modes anew on every call. Modes whose type the library does not know
    // are not listed.
    virtual int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) = 0;
    // Mode deviceCapabilityNumber of the device (0 to NumberOfCapabilities() - 1); 0 or -1. On
    // failure the record is all zero.
    virtual int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                                  VideoCaptureCapability& capability) = 0;
    // Not supported: writes 0 and answers -1.
    virtual int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) = 0;
    // The index of the device's mode closest to the request, written to resulting; or -1 (and
    // resulting all zero). The height is matched first, then the width, then the frame rate, then
    // the type; among the modes of exactly the requested size whose frame rate reaches the request,
    // the last one in the list wins whatever its type.
    virtual int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                             const VideoCaptureCapability& requested,
                                             VideoCaptureCapability& resulting) = 0;
    // Shows the device's own settings dialog (modal, owned by parentWindow, at the position given,
    // titled with dialogTitleUTF8) and returns when it is closed: 0; -1 when no device's id begins
    // with the text, the device cannot be opened or it offers no settings pages.
    virtual int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8,
                                                    const char* dialogTitleUTF8, HWND parentWindow,
                                                    uint32_t positionX, uint32_t positionY) = 0;
    // Looks for a crossbar (the input selector of a capture card) at the device and, when bShow,
    // shows its dialog (modal, owned by parentWindow). The id must be a whole device path.
    // 1: the device has a crossbar with settings pages (its dialog was shown when bShow);
    // 0: no device has exactly this path, or it has no crossbar or the crossbar no pages, or the
    //    id holds "MAXHUB";
    // -1: no video input device is present, or the system's device list or capture graph
    //    builder could not be made; -2: the system's filter graph could not be made; -3: the
    //    device could not be opened.
    virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                 HWND parentWindow) = 0;
    // Always 0: the library cannot tell whether another program holds a device (StartCapture
    // answers Q17_CAPTURE_DEVICE_IN_USE then).
    virtual int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) = 0;
    // Frees this object only (the device information behind it stays until the process ends);
    // DestroyDeviceInfoOBJ does not call it. Hosts not built with g++ never call it.
    virtual ~DeviceInfo() {}
  };

  // Opens the first device whose unique id begins with deviceUniqueIdUTF8 and sets it up in its
  // mode closest to 640x480 at 30 frames per second; null for a null id, no such device, or a
  // device that cannot be set up (for instance one whose modes the library's sink does not take).
  // A device that another program holds opens: its StartCapture answers
  // Q17_CAPTURE_DEVICE_IN_USE while it is held, and such an object keeps to 640x360 (as after
  // Q17_CAPTURE_RUN_FAILED).
  static VideoCapture* Create(const char* deviceUniqueIdUTF8);
  // Destroys the object when the pointer is not null (stopping its capture; no frame reaches the
  // callback after it returns) and sets it to null. Call it on the thread that created the object.
  static void Destroy(VideoCapture*& capture);
  // A new device-information object; never null (when the system's device list cannot be made,
  // every operation answers -1).
  static DeviceInfo* CreateDeviceInfo();

  VideoCapture();
  VideoCapture(const VideoCapture& other);
  // Copies nothing.
  VideoCapture& operator=(const VideoCapture& other);

  // Slot 0: the host's frame receiver, not owned; null stops the delivery. It may be set before or
  // after StartCapture and replaced at any time; a frame already being delivered may still reach
  // the previous receiver.
  virtual void RegisterCaptureCallback(RawFrameCallback* callback) = 0;
  // Slot 1: clears the library's internal frame sink, which this interface never sets: nothing a
  // host sees changes, and the host's callback keeps receiving frames.
  virtual void DeregisterFrameSink() = 0;
  // Slot 2: starts capturing in the device's mode closest to the request (as
  // GetBestMatchedCapability chooses it, after the device rules below); Q17_CAPTURE_OK, or one of
  // the codes of Q17CaptureResult: Q17_CAPTURE_DEVICE_IN_USE, Q17_CAPTURE_RUN_FAILED, or -11 to
  // -18 when the mode could not be set up. The frames' own capability tells what is delivered,
  // which may differ from the request in size and type:
  // - a request for exactly 640x360 is served by a 1280x720 mode when one reaches the requested
  //   frame rate;
  // - a best match 641 to 959 pixels wide is replaced by the mode closest to 640x360;
  // - devices the library knows by their id (searched in the text given to Create) are kept to
  //   640x360 or to MJPEG.
  // A request equal to the mode last set up (see GetRequestedCapability) only runs the device.
  virtual int32_t StartCapture(const VideoCaptureCapability& capability) = 0;
  // Slot 3: stops capturing; Q17_CAPTURE_OK, or Q17_CAPTURE_STOP_FAILED when the device refused
  // to stop. It waits for at most the frame being delivered; no frame reaches the callback after
  // it has returned. Keep the callback alive until this has returned.
  virtual int32_t StopCapture() = 0;
  // Slot 4: the text that Create was given (which may be only the beginning of the unique id).
  virtual const char* CurrentDeviceId() const = 0;
  // Slot 5: whether the device is running.
  virtual bool CaptureStarted() = 0;
  // Slot 6: the mode last requested, as the device rules adjusted it (for example 1280x720 after
  // a request for 640x360); always 0. Before the first StartCapture, the request Create made.
  virtual int32_t GetRequestedCapability(VideoCaptureCapability& capability) = 0;
  // Slots 7 to 9 act on the library's internal I420 frames, which no host receives: the callback
  // always gets the bytes as the device delivered them, unrotated.
  // Slot 7: the rotation of the internal frames, any value; always 0.
  virtual int32_t SetFrameRotation(FrameRotation rotation) = 0;
  // Slot 8: whether the internal frames are turned (true) or only tagged with the rotation;
  // always true.
  virtual bool SetRotationApplied(bool enable) = 0;
  // Slot 9: the flag SetRotationApplied set.
  virtual bool IsRotationApplied() = 0;
  // Slot 10: DeviceInfo's CheckIfHasCrossbarBoxAndShow, with the same answers, using the device
  // this object holds open; give it this device's whole unique id.
  virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                               HWND parentWindow) = 0;

 protected:
  // Slots 11 and 12 (see Binary interface); reached only through Destroy and
  // DestroyVideoCaptureOBJ.
  virtual ~VideoCapture();
};

// The same operations as plain functions, exported under these undecorated names; the ones a
// host not built with g++ uses.
extern "C" {
// As VideoCapture::Create.
Q17_VIDEO_CAPTURE_API VideoCapture* CreateVideoCaptureOBJ(const char* deviceUniqueIdUTF8);
// As VideoCapture::Destroy; a null address does nothing.
Q17_VIDEO_CAPTURE_API void DestroyVideoCaptureOBJ(VideoCapture** capture);
// As VideoCapture::CreateDeviceInfo.
Q17_VIDEO_CAPTURE_API VideoCapture::DeviceInfo* CreateDeviceInfoOBJ();
// Sets *deviceInfo to null and destroys nothing: other copies of the pointer stay usable, and the
// object lives until the process ends. A null address does nothing.
Q17_VIDEO_CAPTURE_API void DestroyDeviceInfoOBJ(VideoCapture::DeviceInfo** deviceInfo);
}

#endif  // Q17_VIDEO_CAPTURE_H_
