// Creators of the stand-in's own COM classes, for the class table; and the task-memory and
// recording hooks that the testing controls read.
#pragma once

#include <dshow.h>

#include <string>

namespace q17_platform {

HRESULT CreateSystemDeviceEnum(REFIID riid, void** object);
HRESULT CreateFilterGraph(REFIID riid, void** object);
HRESULT CreateCaptureGraphBuilder(REFIID riid, void** object);
HRESULT CreateMemoryAllocator(REFIID riid, void** object);
HRESULT CreateDvDecoder(REFIID riid, void** object);

// Every IMediaEventSink::Notify that any graph received (recorded for tests).
void RecordGraphNotification(LONG code, LONG_PTR param1, LONG_PTR param2);

}  // namespace q17_platform
