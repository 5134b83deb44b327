// Host stand-in for <windows.h>: the Windows type names at their Windows widths and the kernel,
// user and multimedia-timer calls that the library makes. COM, OLE and DirectShow live in their
// own headers (objbase.h, oleauto.h, dshow.h), as on Windows.
#pragma once

#include "q17_win_types.h"
#include "q17_win_kernel.h"
#include "q17_win_extra.h"
