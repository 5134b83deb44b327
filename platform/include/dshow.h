// DirectShow umbrella header of the host stand-in, named as on Windows.
//
// The backend includes, on both builds:
//   <windows.h>   types, kernel calls, text conversion, SetRectEmpty
//   <objbase.h>   COM: apartments, CoCreateInstance, task memory, StringFromGUID2
//   <oleauto.h>   VARIANT / BSTR calls
//   <olectl.h>    OleCreatePropertyFrame, ISpecifyPropertyPages, CAUUID
//   <dshow.h>     filters, pins, graph, capture interfaces, GUIDs, VFW_* codes, EC_* codes,
//                 VIDEOINFOHEADER
//   <dvdmedia.h>  VIDEOINFOHEADER2 and the AMINTERLACE_* flags
// On Windows the GUIDs come from the import libraries strmiids, uuid and ole32. Name interfaces
// by their IID_ constants (the stand-in has no __uuidof); subtypes that Windows' uuids.h lacks
// (I420, HDYC) are FourCC GUIDs the backend forms itself.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>
#include <strmif.h>
#include <amvideo.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>
#include <errors.h>
