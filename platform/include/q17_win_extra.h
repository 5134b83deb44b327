// Further Windows declarations that windows.h brings in (error codes, GUIDs, text conversion,
// rectangles). Kept apart from the kernel declarations so that each stays small.
#pragma once
