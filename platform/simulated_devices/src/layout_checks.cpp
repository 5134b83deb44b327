// The record layouts the backend relies on, checked against whichever headers this build uses:
// the system's on Windows, the stand-in's on the host. Sizes that hold pointers are those of
// 32-bit Windows only there.
#include <dshow.h>
#include <dvdmedia.h>

#include <cstddef>

static_assert(sizeof(GUID) == 16, "GUID");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER");
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER");
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40, "VIDEOINFOHEADER frame time");
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48, "VIDEOINFOHEADER bitmap header");
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2");
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40, "VIDEOINFOHEADER2 frame time");
static_assert(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags) == 48, "VIDEOINFOHEADER2 interlace flags");
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72, "VIDEOINFOHEADER2 bitmap header");
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS");
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16, "ALLOCATOR_PROPERTIES");
static_assert(offsetof(AM_MEDIA_TYPE, formattype) == 44, "AM_MEDIA_TYPE formattype");
static_assert(sizeof(void*) != 4 || sizeof(AM_MEDIA_TYPE) == 72, "AM_MEDIA_TYPE on 32-bit");
static_assert(sizeof(void*) != 4 || offsetof(AM_MEDIA_TYPE, pbFormat) == 68, "AM_MEDIA_TYPE pbFormat");
static_assert(sizeof(void*) != 4 || sizeof(AM_SAMPLE2_PROPERTIES) == 48, "AM_SAMPLE2_PROPERTIES on 32-bit");
static_assert(sizeof(void*) != 4 || sizeof(PIN_INFO) == 264, "PIN_INFO on 32-bit");
static_assert(sizeof(void*) != 4 || sizeof(FILTER_INFO) == 260, "FILTER_INFO on 32-bit");
static_assert(sizeof(void*) != 4 || sizeof(CAUUID) == 8, "CAUUID on 32-bit");
static_assert(sizeof(void*) != 4 || sizeof(VARIANT) == 16, "VARIANT on 32-bit");
