// The extended video format block of FORMAT_VideoInfo2 media types, with interlace flags.
#pragma once

#include <amvideo.h>

#define AMINTERLACE_IsInterlaced 0x00000001
#define AMINTERLACE_1FieldPerSample 0x00000002
#define AMINTERLACE_Field1First 0x00000004
// The pattern is a two-bit value, not two flags: mask first, then compare. Field1Only is zero, so
// a plain AND can never detect it. Flags 0xA1 mean interlaced, BothRegular (0x20) and BobOrWeave
// (0x80).
#define AMINTERLACE_FieldPatternMask 0x00000030
#define AMINTERLACE_FieldPatField1Only 0x00000000
#define AMINTERLACE_FieldPatField2Only 0x00000010
#define AMINTERLACE_FieldPatBothRegular 0x00000020
#define AMINTERLACE_FieldPatBothIrregular 0x00000030
#define AMINTERLACE_DisplayModeMask 0x000000c0
#define AMINTERLACE_DisplayModeBobOnly 0x00000000
#define AMINTERLACE_DisplayModeWeaveOnly 0x00000040
#define AMINTERLACE_DisplayModeBobOrWeave 0x00000080

// 112 bytes; the bitmap header starts at byte 72 and the frame time at byte 40.
typedef struct tagVIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags;
  DWORD dwCopyProtectFlags;
  DWORD dwPictAspectRatioX;
  DWORD dwPictAspectRatioY;
  // Two names for the same four bytes; the union adds one DWORD to the layout.
  union {
    DWORD dwControlFlags;
    DWORD dwReserved1;
  };
  DWORD dwReserved2;
  BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER2;
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 is 112 bytes");
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40, "VIDEOINFOHEADER2 frame time");
// Up to the frame time the layout matches VIDEOINFOHEADER, but the bitmap header sits 24 bytes
// later, so the HEADER macro would read the wrong bytes here.
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72, "VIDEOINFOHEADER2 bitmap header");
