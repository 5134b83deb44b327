// Test support: runs a test in a fresh current directory, with or without a switch file, and
// reads back what the daily logs received.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace q17_test {

class ScopedLogDirectory {
 public:
  ScopedLogDirectory();
  ~ScopedLogDirectory();
  ScopedLogDirectory(const ScopedLogDirectory&) = delete;
  ScopedLogDirectory& operator=(const ScopedLogDirectory&) = delete;

  // The current directory during the test (absolute), and a "logs" folder inside it.
  const std::filesystem::path& root() const { return _root; }
  std::filesystem::path logs() const { return _root / "logs"; }

  // Writes q17.pc with exactly these bytes; RemoveSwitchFile takes it away.
  void WriteSwitchFile(const std::string& bytes) const;
  void RemoveSwitchFile() const;
  // The switch file naming logs() followed by a line feed.
  void EnableLogging() const { WriteSwitchFile(logs().string() + "\n"); }

  // Every regular file below root() except the switch file, as paths relative to root().
  std::string ListFiles() const;

 private:
  std::filesystem::path _previous;
  std::filesystem::path _root;
};

std::string ReadFileBytes(const std::filesystem::path& path);

// A local time for the platform's clock control.
SYSTEMTIME MakeLocalTime(int year, int month, int day, int hour, int minute, int second, int millis);

// "Q17DEV_" or "Q17CAP_" with the date as the logs name it.
std::string DailyFileName(const char* prefix, int year, int month, int day);

}  // namespace q17_test
