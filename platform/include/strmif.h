// DirectShow's core interfaces and records: filters, pins, media types, samples, allocators,
// the filter graph, the capture graph builder, the device enumerator and the capture device
// interfaces. Every interface lists its methods in the published slot order, which is a binary
// contract; records have the published layouts.
#pragma once

#include <cstddef>

#include <objbase.h>
#include <oaidl.h>
#include <ocidl.h>
#include <vfwmsgs.h>

// Counted in units of 100 nanoseconds: one second is 10,000,000, and a frame at 30 per second
// lasts about 333,333. REFTIME holds seconds as a double, so the two must not be mixed without
// scaling.
typedef LONGLONG REFERENCE_TIME;
typedef double REFTIME;

struct IPin;
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IFilterGraph;
struct IGraphBuilder;
struct IBaseFilter;
struct IReferenceClock;
struct IMediaSample;
struct IMemAllocator;
struct IFileSinkFilter;
struct IAMCopyCaptureFileProgress;

// ---------------------------------------------------------------------------------------------
// Records

// A media type: 72 bytes on 32-bit Windows. It owns its format block (task memory) when cbFormat
// is not 0, and one reference on pUnk when that is set.
typedef struct _AMMediaType {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  // Says which structure pbFormat points to. Check this GUID, and that cbFormat is at least the
  // size of that structure, before casting the block.
  GUID formattype;
  // A plain struct copy duplicates this pointer and pbFormat without a new reference or a new
  // block. Freeing both copies would then release the same things twice, so a real copy allocates
  // its own block and calls AddRef.
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
} AM_MEDIA_TYPE;
// With 8-byte pointers the fields up to formattype end at 60, padding puts pUnk at 64, cbFormat is
// at 72, and pbFormat at 80 ends the record at 88. With 4-byte pointers there is no padding: 60 +
// 4 + 4 + 4 = 72.
static_assert(sizeof(AM_MEDIA_TYPE) == (sizeof(void*) == 4 ? 72 : 88), "AM_MEDIA_TYPE layout");
// The fields before it have fixed widths, 16 + 16 + 4 + 4 + 4 = 44, so this offset holds for both
// pointer sizes.
static_assert(offsetof(AM_MEDIA_TYPE, formattype) == 44, "AM_MEDIA_TYPE formattype offset");

typedef enum _PinDirection { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;

typedef enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

typedef struct _PinInfo {
  // QueryPinInfo hands this out with a reference added, so the caller releases it when it is not
  // null, even if just the name or direction was wanted.
  IBaseFilter* pFilter;
  PIN_DIRECTION dir;
  // The limit counts UTF-16 units and includes the terminator, which leaves 127 for the name
  // itself.
  WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

typedef struct _FilterInfo {
  WCHAR achName[MAX_FILTER_NAME];
  // Null while the filter is in no graph. Otherwise QueryFilterInfo has added a reference that the
  // caller must release.
  IFilterGraph* pGraph;
} FILTER_INFO;

typedef struct _AllocatorProperties {
  // The total memory is about cBuffers times (cbBuffer + cbPrefix), plus alignment. The prefix
  // lies in front of the address a sample reports and is not counted in cbBuffer.
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
} ALLOCATOR_PROPERTIES;

// Sample flags of AM_SAMPLE2_PROPERTIES::dwSampleFlags.
enum tagAM_SAMPLE_PROPERTY_FLAGS {
  // The flags are single bits and combine: 0x111 marks a splice point with both a valid start and
  // a valid stop time. No name is given here to 0x20, so test single bits and do not compare the
  // whole word.
  AM_SAMPLE_SPLICEPOINT = 0x1,
  AM_SAMPLE_PREROLL = 0x2,
  AM_SAMPLE_DATADISCONTINUITY = 0x4,
  AM_SAMPLE_TYPECHANGED = 0x8,
  AM_SAMPLE_TIMEVALID = 0x10,
  AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
  AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
  AM_SAMPLE_STOPVALID = 0x100,
  AM_SAMPLE_ENDOFSTREAM = 0x200
};

// 48 bytes on 32-bit Windows. IMediaSample2::GetProperties copies as many leading bytes as the
// caller asks for, so a caller that passes 48 on the host still gets the first fields only.
typedef struct tagAM_SAMPLE2_PROPERTIES {
  DWORD cbData;
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  LONG lActual;
  // Meaningful when dwSampleFlags has AM_SAMPLE_TIMEVALID; tStop needs AM_SAMPLE_STOPVALID as
  // well. Without the flags the values must not be used as times.
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;
  AM_MEDIA_TYPE* pMediaType;
  BYTE* pbBuffer;
  LONG cbBuffer;
} AM_SAMPLE2_PROPERTIES;
// With 8-byte pointers pMediaType fills bytes 40 to 47, pbBuffer starts at 48, and cbBuffer at 56
// is padded to 64. A request for 48 bytes therefore ends just before pbBuffer there, while with
// 4-byte pointers 48 covers the whole record.
static_assert(sizeof(AM_SAMPLE2_PROPERTIES) == (sizeof(void*) == 4 ? 48 : 64),
              "AM_SAMPLE2_PROPERTIES layout");

// The 128-byte capabilities block of a video stream configuration entry.
typedef struct _VIDEO_STREAM_CONFIG_CAPS {
  GUID guid;
  ULONG VideoStandard;
  SIZE InputSize;
  SIZE MinCroppingSize;
  SIZE MaxCroppingSize;
  int CropGranularityX;
  int CropGranularityY;
  int CropAlignX;
  int CropAlignY;
  SIZE MinOutputSize;
  SIZE MaxOutputSize;
  // Output widths run from the minimum in steps of this size up to the maximum: with a minimum of
  // 160 and a step of 16 they are 160, 176, 192 and so on. Guard against a step of 0 before
  // dividing by it or looping with it.
  int OutputGranularityX;
  int OutputGranularityY;
  int StretchTapsX;
  int StretchTapsY;
  int ShrinkTapsX;
  int ShrinkTapsY;
  // Intervals are the inverse of rates, in 100-nanosecond units, so the smallest interval is the
  // highest frame rate: 333,333 is about 30 frames per second and 666,666 about 15.
  LONGLONG MinFrameInterval;
  LONGLONG MaxFrameInterval;
  LONG MinBitsPerSecond;
  LONG MaxBitsPerSecond;
} VIDEO_STREAM_CONFIG_CAPS;
// GetStreamCaps fills this record through an untyped byte pointer, so its size has to match
// exactly. The fields up to ShrinkTapsY end at 100, four bytes of padding align the frame
// intervals at 104, and the two bit rates end at 128.
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS is 128 bytes");

// Properties of the pin property set (AMPROPSETID_Pin).
typedef enum { AMPROPERTY_PIN_CATEGORY = 0, AMPROPERTY_PIN_MEDIUM = 1 } AMPROPERTY_PIN;
// QuerySupported returns these as a bit mask, so a property that can be both read and written
// gives 3. Test the bit, not equality.
#define KSPROPERTY_SUPPORT_GET 1
#define KSPROPERTY_SUPPORT_SET 2

// IAMVideoControl capability flags.
typedef enum tagVideoControlFlags {
  VideoControlFlag_FlipHorizontal = 0x1,
  VideoControlFlag_FlipVertical = 0x2,
  VideoControlFlag_ExternalTriggerEnable = 0x4,
  VideoControlFlag_Trigger = 0x8
} VideoControlFlags;

// Crossbar pin types (the ones capture cards use).
typedef enum tagPhysicalConnectorType {
  PhysConn_Video_Tuner = 1,
  PhysConn_Video_Composite = 2,
  PhysConn_Video_SVideo = 3,
  PhysConn_Video_RGB = 4,
  PhysConn_Video_YRYBY = 5,
  PhysConn_Video_SerialDigital = 6,
  PhysConn_Video_ParallelDigital = 7,
  PhysConn_Video_SCSI = 8,
  PhysConn_Video_AUX = 9,
  PhysConn_Video_1394 = 10,
  PhysConn_Video_USB = 11,
  PhysConn_Video_VideoDecoder = 12,
  PhysConn_Video_VideoEncoder = 13,
  PhysConn_Video_SCART = 14,
  PhysConn_Video_Black = 15,
  // Audio types start at 0x1000 and the video types above stay below it, so one comparison with
  // this value tells the two groups apart.
  PhysConn_Audio_Tuner = 0x1000,
  PhysConn_Audio_Line = 0x1001,
  PhysConn_Audio_Mic = 0x1002,
  PhysConn_Audio_AESDigital = 0x1003,
  PhysConn_Audio_SPDIFDigital = 0x1004,
  PhysConn_Audio_SCSI = 0x1005,
  PhysConn_Audio_AUX = 0x1006,
  PhysConn_Audio_1394 = 0x1007,
  PhysConn_Audio_USB = 0x1008,
  PhysConn_Audio_AudioDecoder = 0x1009
} PhysicalConnectorType;

// ---------------------------------------------------------------------------------------------
// Interface identifiers

#define Q17_DSHOW_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  Q17_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
// Many of these identifiers differ just in the first field and share the rest, so a changed digit
// there can silently name another interface. The wrapper macro is undefined after the list to keep
// it out of including files.
Q17_DSHOW_IID(IID_IReferenceClock, 0x56a86897, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IMediaFilter, 0x56a86899, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IBaseFilter, 0x56a86895, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IPin, 0x56a86891, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IEnumPins, 0x56a86892, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IEnumFilters, 0x56a86893, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IEnumMediaTypes, 0x89c31040, 0x846b, 0x11ce, 0x97, 0xd3, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a);
Q17_DSHOW_IID(IID_IFilterGraph, 0x56a8689f, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IGraphBuilder, 0x56a868a9, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IMediaSample, 0x56a8689a, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IMediaSample2, 0x36b73884, 0xc2c8, 0x11cf, 0x8b, 0x46, 0x00, 0x80, 0x5f, 0x6c, 0xef, 0x60);
Q17_DSHOW_IID(IID_IMemAllocator, 0x56a8689c, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IMemInputPin, 0x56a8689d, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_IMediaEventSink, 0x56a868a2, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70);
Q17_DSHOW_IID(IID_ICaptureGraphBuilder2, 0x93e5a4e0, 0x2d50, 0x11d2, 0xab, 0xfa, 0x00, 0xa0, 0xc9, 0xc6, 0xe3, 0x8d);
Q17_DSHOW_IID(IID_ICreateDevEnum, 0x29840822, 0x5b84, 0x11d0, 0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86);
Q17_DSHOW_IID(IID_IAMStreamConfig, 0xc6e13340, 0x30ac, 0x11d0, 0xa1, 0x8c, 0x00, 0xa0, 0xc9, 0x11, 0x89, 0x56);
Q17_DSHOW_IID(IID_IAMVideoControl, 0x6a2e0670, 0x28e4, 0x11d0, 0xa1, 0x8c, 0x00, 0xa0, 0xc9, 0x11, 0x89, 0x56);
Q17_DSHOW_IID(IID_IAMExtDevice, 0xb5730a90, 0x1a2c, 0x11cf, 0x8c, 0x23, 0x00, 0xaa, 0x00, 0x6b, 0x68, 0x14);
Q17_DSHOW_IID(IID_IAMCrossbar, 0xc6e13380, 0x30ac, 0x11d0, 0xa1, 0x8c, 0x00, 0xa0, 0xc9, 0x11, 0x89, 0x56);
Q17_DSHOW_IID(IID_IKsPropertySet, 0x31efac30, 0x515c, 0x11d0, 0xa9, 0xaa, 0x00, 0xaa, 0x00, 0x61, 0xbe, 0x93);
#undef Q17_DSHOW_IID

// ---------------------------------------------------------------------------------------------
// Interfaces (slot order fixed: each lists its methods after those of its base)

struct IReferenceClock : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) = 0;
  // One-shot: the event is signalled when the clock reaches base_time + stream_time. The cookie is
  // what Unadvise needs to cancel the request.
  virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME base_time, REFERENCE_TIME stream_time,
                                               HEVENT event, DWORD_PTR* cookie) = 0;
  // Takes a semaphore rather than an event, so periods that pass while the waiter is busy are
  // counted and not merged into one.
  virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME start_time,
                                                   REFERENCE_TIME period_time, HANDLE semaphore,
                                                   DWORD_PTR* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) = 0;
};

// The base is IPersist, not IUnknown, so GetClassID takes slot 3 and Stop slot 4. Changing the
// base would shift the slots here and in IBaseFilter.
struct IMediaFilter : public IPersist {
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  // start is the clock time at which stream time is zero. A sample stamped 5,000,000 in a graph
  // run with start 20,000,000 is due when the clock reads 25,000,000.
  virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
  // State changes may finish later than the call that began them. A filter still in transition, or
  // a paused live source that cannot cue data, answers with a success code other than S_OK, so
  // SUCCEEDED alone does not prove that the state is reached.
  virtual HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds_timeout, FILTER_STATE* state) = 0;
  // A null clock is valid and means running without one, so an implementation must release its old
  // clock and accept null.
  virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) = 0;
};

struct IBaseFilter : public IMediaFilter {
  virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** enumerator) = 0;
  // Looks a pin up by the identifier that QueryId returns, which need not equal the display name
  // in PIN_INFO.
  virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
  // A null graph tells the filter that it is leaving. The filter keeps the graph pointer without a
  // reference: the graph already holds the filter, and a reference back would keep both alive for
  // good.
  virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendor_info) = 0;
};

struct IPin : public IUnknown {
  // Called on the output pin, which then calls ReceiveConnection on receive_pin with the type it
  // proposes. A null or partly specified media_type leaves the choice to the pins.
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* receive_pin, const AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector,
                                                      const AM_MEDIA_TYPE* media_type) = 0;
  // Breaks one side of the connection, so the peer needs its own call. Otherwise the peer still
  // believes that it is connected.
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) = 0;
  // Fills a record that the caller provides, but the format block inside is a new allocation which
  // the caller must free.
  virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) = 0;
  // A refusal is normally S_FALSE, which passes SUCCEEDED, so compare the result with S_OK.
  virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
  // From here until EndFlush the pin rejects samples, and threads blocked on buffers or in Receive
  // must be let go. BeginFlush is passed downstream first so that the streaming thread can return.
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) = 0;
};

struct IEnumPins : public IUnknown {
  // Returned pins carry a reference for the caller. S_FALSE means fewer than count were delivered,
  // so loop while the result is S_OK; fetched may be null just when count is 1.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) = 0;
};

struct IEnumMediaTypes : public IUnknown {
  // Takes an array of pointers because the records are allocated by the callee. Free the format
  // block and release pUnk first, then free the record itself.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** media_types,
                                         ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) = 0;
};

struct IEnumFilters : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** clone) = 0;
};

struct IFilterGraph : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  // Joins exactly these two pins or fails, whereas IGraphBuilder::Connect may add intermediate
  // filters to bridge differing types.
  virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* output, IPin* input,
                                                  const AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : public IFilterGraph {
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* output, IPin* input) = 0;
  virtual HRESULT STDMETHODCALLTYPE Render(IPin* output) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR play_list) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR file, LPCWSTR filter_name,
                                                    IBaseFilter** filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR file) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShouldOperationContinue() = 0;
};

struct IMediaSample : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) = 0;
  // Returns the capacity in bytes as a plain LONG, not an HRESULT. The valid data may be shorter,
  // so readers use GetActualDataLength and writers keep SetActualDataLength within this size.
  virtual LONG STDMETHODCALLTYPE GetSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // The times are passed by pointer so that null can clear them, which is different from setting a
  // time of 0.
  virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // A yes-or-no answer given as S_OK or S_FALSE, as with IsPreroll and IsDiscontinuity. Both pass
  // SUCCEEDED, so compare with S_OK.
  virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync_point) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) = 0;
  virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
  // S_FALSE with a null pointer means that the type is unchanged since the previous sample.
  // Otherwise the caller owns the returned record and frees it.
  virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
};

struct IMediaSample2 : public IMediaSample {
  virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD size, const BYTE* properties) = 0;
};

struct IMemAllocator : public IUnknown {
  // The allocator may settle on other values than those requested, so size further work from
  // actual. It must be decommitted with no buffers outstanding.
  virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request,
                                                  ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
  // Makes waiting and later GetBuffer calls fail, which frees a blocked streaming thread on stop.
  // Memory stays until outstanding samples have come back.
  virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                              REFERENCE_TIME* end, DWORD flags) = 0;
  // Called by a sample when its last reference goes; users of a sample call Release on it instead.
  virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) = 0;
};

struct IMemInputPin : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL read_only) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
  // The caller keeps its own reference, so a pin that needs the sample after returning must call
  // AddRef. S_FALSE tells the sender to stop sending, although it passes SUCCEEDED.
  virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count,
                                                    LONG* processed) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

struct IMediaEventSink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Notify(LONG event_code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct ICaptureGraphBuilder2 : public IUnknown {
  // Give the builder its graph before the finding and rendering calls, so that it works on the
  // same graph as the caller and does not create one.
  virtual HRESULT STDMETHODCALLTYPE SetFiltergraph(IGraphBuilder* graph) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFiltergraph(IGraphBuilder** graph) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputFileName(const GUID* type, LPCOLESTR file,
                                                      IBaseFilter** multiplexer,
                                                      IFileSinkFilter** sink) = 0;
  // Null for category or type means no restriction. The search can go beyond the filter itself to
  // its pins and connected filters, so the result may belong to another object; the caller
  // releases it.
  virtual HRESULT STDMETHODCALLTYPE FindInterface(const GUID* category, const GUID* type,
                                                  IBaseFilter* filter, REFIID riid,
                                                  void** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderStream(const GUID* category, const GUID* type,
                                                 IUnknown* source, IBaseFilter* compressor,
                                                 IBaseFilter* renderer) = 0;
  virtual HRESULT STDMETHODCALLTYPE ControlStream(const GUID* category, const GUID* type,
                                                  IBaseFilter* filter, REFERENCE_TIME* start,
                                                  REFERENCE_TIME* stop, WORD start_cookie,
                                                  WORD stop_cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE AllocCapFile(LPCOLESTR file, DWORDLONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyCaptureFile(LPOLESTR old_file, LPOLESTR new_file,
                                                    int allow_escape_abort,
                                                    IAMCopyCaptureFileProgress* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindPin(IUnknown* source, PIN_DIRECTION direction,
                                            const GUID* category, const GUID* type,
                                            BOOL unconnected, int index, IPin** pin) = 0;
};

// CreateClassEnumerator answers S_FALSE and no enumerator when the category is empty.
struct ICreateDevEnum : public IUnknown {
  // S_FALSE passes SUCCEEDED, so test for S_OK or a non-null enumerator before calling Next on it.
  virtual HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category,
                                                          IEnumMoniker** enumerator,
                                                          DWORD flags) = 0;
};

struct IAMStreamConfig : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* media_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** media_type) = 0;
  // size is the byte size of one capabilities entry. Check it against the record you mean to use
  // before passing that record to GetStreamCaps, which takes a bare BYTE* and no length.
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) = 0;
  // The index runs from 0 to count - 1. The caller owns the returned media type and provides the
  // memory for caps.
  virtual HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** media_type,
                                                  BYTE* caps) = 0;
};

struct IAMVideoControl : public IUnknown {
  // One filter can serve several pins, so the methods here take the pin they act on. The flags are
  // a mask of VideoControlFlags.
  virtual HRESULT STDMETHODCALLTYPE GetCaps(IPin* pin, LONG* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMode(IPin* pin, LONG mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMode(IPin* pin, LONG* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentActualFrameRate(IPin* pin, LONGLONG* frame_rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxAvailableFrameRate(IPin* pin, LONG index, SIZE dimensions,
                                                             LONGLONG* frame_rate) = 0;
  // The callee allocates the list as task memory and the caller frees it. Despite the name, the
  // entries are frame durations in 100-nanosecond units.
  virtual HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin* pin, LONG index, SIZE dimensions,
                                                     LONG* list_size, LONGLONG** frame_rates) = 0;
};

struct IAMExtDevice : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCapability(LONG capability, LONG* value, double* dbl_value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExternalDeviceID(LPOLESTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExternalDeviceVersion(LPOLESTR* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DevicePower(LONG power_mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DevicePower(LONG* power_mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Calibrate(HEVENT event, LONG mode, LONG* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DevicePort(LONG device_port) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DevicePort(LONG* device_port) = 0;
};

struct IAMCrossbar : public IUnknown {
  // The output count comes first, the same order as in the routing methods. Both are LONG, so
  // swapped arguments compile without a warning.
  virtual HRESULT STDMETHODCALLTYPE get_PinCounts(LONG* output_count, LONG* input_count) = 0;
  virtual HRESULT STDMETHODCALLTYPE CanRoute(LONG output, LONG input) = 0;
  virtual HRESULT STDMETHODCALLTYPE Route(LONG output, LONG input) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRoutedTo(LONG output, LONG* input) = 0;
  // Inputs and outputs are numbered separately from 0, so is_input decides which pin an index
  // means. related is the pin that belongs with it in the same direction, such as the audio for a
  // video input.
  virtual HRESULT STDMETHODCALLTYPE get_CrossbarPinInfo(BOOL is_input, LONG index, LONG* related,
                                                        LONG* physical_type) = 0;
};

struct IKsPropertySet : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Set(REFGUID property_set, DWORD property_id,
                                        LPVOID instance_data, DWORD instance_size,
                                        LPVOID property_data, DWORD data_size) = 0;
  // The data has no type, so the size must fit the property: the pin category is a GUID, which
  // takes 16 bytes. returned tells how many bytes were written.
  virtual HRESULT STDMETHODCALLTYPE Get(REFGUID property_set, DWORD property_id,
                                        LPVOID instance_data, DWORD instance_size,
                                        LPVOID property_data, DWORD data_size,
                                        DWORD* returned) = 0;
  virtual HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID property_set, DWORD property_id,
                                                   DWORD* type_support) = 0;
};
