#include "log_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace q17_test {

ScopedLogDirectory::ScopedLogDirectory() : _previous(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "q17-log-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  _root = mkdtemp(name.data());
  std::filesystem::create_directory(logs());
  std::filesystem::current_path(_root);
}

ScopedLogDirectory::~ScopedLogDirectory() {
  std::filesystem::current_path(_previous);
  std::error_code ignored;
  std::filesystem::remove_all(_root, ignored);
}

void ScopedLogDirectory::WriteSwitchFile(const std::string& bytes) const {
  std::ofstream out(_root / "q17.pc", std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScopedLogDirectory::RemoveSwitchFile() const { std::filesystem::remove(_root / "q17.pc"); }

std::string ScopedLogDirectory::ListFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(_root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = std::filesystem::relative(entry.path(), _root).string();
    if (relative != "q17.pc") names.push_back(relative);
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

SYSTEMTIME MakeLocalTime(int year, int month, int day, int hour, int minute, int second, int millis) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(millis);
  return time;
}

std::string DailyFileName(const char* prefix, int year, int month, int day) {
  return std::string(prefix) + std::to_string(year) + "-" + std::to_string(month) + "-" +
         std::to_string(day) + ".log";
}

}  // namespace q17_test
