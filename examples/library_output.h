// The library writes a line of its own, "capture_checker_:1", to standard output for every
// frame it is handed. While a capture runs the example sends the process's standard output
// descriptor to a temporary file instead, so that those lines land neither among the frames
// (--output -) nor between the redraws of the progress line, and counts them afterwards.
// The library's DLL and the example share one C runtime on Windows, so moving the runtime's
// descriptor 1 moves what the library's printf writes as well.
#pragma once

#include <cstdint>
#include <string>

namespace q17_example {

// The line the library prints, without its line end.
constexpr char kLibraryFrameLine[] = "capture_checker_:1";

struct LibraryOutput {
  int64_t frame_lines = 0;  // kLibraryFrameLine lines
  std::string other;        // anything else the library wrote, as it wrote it
};

// Counts the lines in text; the rest keeps its order.
LibraryOutput SortLibraryOutput(const std::string& text);

class StandardOutputDiversion {
 public:
  StandardOutputDiversion() = default;
  ~StandardOutputDiversion() { End(); }
  StandardOutputDiversion(const StandardOutputDiversion&) = delete;
  StandardOutputDiversion& operator=(const StandardOutputDiversion&) = delete;

  // From now on descriptor 1 is a temporary file; false (with the system's reason in *error)
  // when that cannot be arranged, and then nothing changed.
  bool Begin(std::string* error);
  // Flushes stdout, puts descriptor 1 back and answers what was written meanwhile. Call it only
  // once nothing writes to standard output any more (after StopCapture).
  LibraryOutput End();

 private:
  int saved_ = -1;      // the real standard output
  int temporary_ = -1;  // where it went meanwhile
};

}  // namespace q17_example
