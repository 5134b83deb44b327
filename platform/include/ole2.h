// OLE umbrella header, as on Windows.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>
