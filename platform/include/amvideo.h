// The video format block of FORMAT_VideoInfo media types.
#pragma once

#include <strmif.h>

// 88 bytes; the bitmap header starts at byte 48 and the frame time at byte 40.
typedef struct tagVIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER is 88 bytes");
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40, "VIDEOINFOHEADER frame time");
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48, "VIDEOINFOHEADER bitmap header");

// The format block of FORMAT_AnalogVideo media types (an analogue signal before digitising).
typedef struct tagAnalogVideoInfo {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwActiveWidth;
  DWORD dwActiveHeight;
  REFERENCE_TIME AvgTimePerFrame;
} ANALOGVIDEOINFO;
static_assert(sizeof(ANALOGVIDEOINFO) == 48, "ANALOGVIDEOINFO is 48 bytes");

#define HEADER(video_info) (&(((VIDEOINFOHEADER*)(video_info))->bmiHeader))
