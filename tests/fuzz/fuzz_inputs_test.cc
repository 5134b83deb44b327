// Runs a fuzz target's seeds and saved findings once each in the ordinary test builds, so that
// every finding stays mended under the sanitizers there too, without libFuzzer. A target that
// finds a fault aborts or faults, and the test program fails with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> InputFiles() {
  std::vector<std::filesystem::path> files;
  std::stringstream dirs(Q17_FUZZ_INPUT_DIRS);
  std::string dir;
  while (std::getline(dirs, dir, '|')) {
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzInputs, EverySeedAndSavedFindingRunsThrough) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::vector<std::filesystem::path> files = InputFiles();
  ASSERT_FALSE(files.empty()) << "no inputs in " << Q17_FUZZ_INPUT_DIRS;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fault ends the program here; the input that caused it is named first.
    std::fprintf(stderr, "input %s\n", file.string().c_str());
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
