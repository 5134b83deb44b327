// DirectShow's error header: the result codes.
#pragma once

#include <vfwmsgs.h>
