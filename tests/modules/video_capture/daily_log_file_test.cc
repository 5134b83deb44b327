/*
 * Opens, writes and closes real daily log files and compares their names and bytes exactly. The
 * switch file q17.pc names the log directory, so a test first decides what that file holds, then
 * opens a handle of one kind, and at the end looks at what dir_ contains. The local time is set by
 * hand, because it goes into both the file name and the start of a written line. Parameterised
 * suites walk through the switch file's contents and the length of the current directory; single
 * tests cover line layout, cutting, midnight and several threads.
 */
#include "modules/video_capture/daily_log_file.h"

#include <gtest/gtest.h>
#include <q17_testing/kernel_control.h>

#include <string>
#include <thread>
#include <vector>

#include "log_directory.h"

namespace q17 {
namespace {

using q17_test::DailyFileName;
using q17_test::MakeLocalTime;
using q17_test::ReadFileBytes;

class DailyLogFileTest : public ::testing::Test {
 protected:
  // Single-digit month, day, hour, minute and second show that the fields are not padded: the file
  // name holds 2021-3-4 and a line starts with 2021-3-4 9:5:7:42.
  DailyLogFileTest() { q17_testing::SetLocalTime(MakeLocalTime(2021, 3, 4, 9, 5, 7, 42)); }
  ~DailyLogFileTest() override { q17_testing::ClearLocalTime(); }

  // Opens a handle of the kind, writes one line through it and closes it; false when the
  // handle did not open.
  bool WriteOneLine(DailyLogKind kind) {
    FILE* stream = OpenDailyLogFile(kind);
    if (stream == nullptr) return false;
    WriteDailyLogLine(stream, "Probe", 1, "probe\n");
    CloseDailyLogFile(stream);
    return true;
  }

  q17_test::ScopedLogDirectory dir_;
};

struct SwitchCase {
  const char* name;
  std::string content;           // "<logs>" stands for the absolute logs directory
  const char* extraDirectory;    // created before opening, relative to the root; may be empty
  bool loggingOn;
  // Only the directory part with its slash. The test appends the kind's prefix and the date, so
  // "logs/" becomes "logs/Q17DEV_2021-3-4.log" for a device.
  const char* expectedFile;      // relative to the root, when logging is on
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the struct's raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

// The search starts again at the front after each replacement, so the logs path must not itself
// contain the key, or the loop would not end. Zero bytes in the text survive, because std::string
// carries its length.
std::string Expand(const std::string& text, const std::string& logs) {
  std::string out = text;
  const std::string key = "<logs>";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key)) out.replace(at, key.size(), logs);
  return out;
}

class SwitchFileTest : public DailyLogFileTest,
                       public ::testing::WithParamInterface<std::tuple<SwitchCase, DailyLogKind>> {};

TEST_P(SwitchFileTest, LogsExactlyWhereTheSwitchFileSays) {
  const SwitchCase& c = std::get<0>(GetParam());
  const DailyLogKind kind = std::get<1>(GetParam());
  // Opening a log creates no directory, as the MissingDirectory case shows, so a case that logs
  // outside logs needs its directory made beforehand.
  if (c.extraDirectory[0] != '\0') std::filesystem::create_directories(dir_.root() / c.extraDirectory);
  dir_.WriteSwitchFile(Expand(c.content, dir_.logs().string()));

  EXPECT_EQ(WriteOneLine(kind), c.loggingOn);
  const std::string prefix = kind == DailyLogKind::kDevice ? "Q17DEV_" : "Q17CAP_";
  std::string expected = c.loggingOn ? std::string(c.expectedFile) + prefix + "2021-3-4.log" : "";
  // The whole listing is compared, so a second log file, or one in another directory, fails the
  // case as well.
  EXPECT_EQ(dir_.ListFiles(), expected);
}

// Contents with a zero byte pass their length, since a string made from the bare literal would
// stop at that byte: 7 bytes for "<logs>\n", 1 for the zero and 16 for the rest make 24. The last
// byte of the text is dropped, which leaves nothing of "\n" and only "\r" of "\r\n".
const SwitchCase kSwitchCases[] = {
    {"PathAndLineFeed", "<logs>\n", "", true, "logs/"},
    // The last byte always goes: without a line end, the path's own last character is lost.
    {"NoLineEndLosesLastCharacter", "<logs>", "log", true, "log/"},
    // Carriage return and line feed: the carriage return stays part of the directory.
    {"CrLfKeepsCarriageReturn", "<logs>\r\n", "logs\r", true, "logs\r/"},
    {"RelativeToCurrentDirectory", "relative/dir\n", "relative/dir", true, "relative/dir/"},
    {"TextEndsAtZeroByte", std::string("<logs>\n\0trailing garbage", 24), "", true, "logs/"},
    {"Empty", "", "", false, ""},
    {"OneByte", "\n", "", false, ""},
    {"OnlyLineEnd", "\r\n", "", false, ""},  // "\r" names no directory with a file in it
    {"ZeroByteFirst", std::string("\0<logs>\n", 8), "", false, ""},
    {"BinaryContent", std::string("\x01\xff\xfe\x80\x02", 5), "", false, ""},
    {"MissingDirectory", "<logs>/absent\n", "", false, ""},
    {"DirectoryIsAFile", "q17.pc\n", "", false, ""},
};

std::string SwitchCaseName(const ::testing::TestParamInfo<SwitchFileTest::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == DailyLogKind::kDevice ? "_Device" : "_Capture");
}

// Twelve contents times two kinds give 24 tests. The kind has to be part of the generated name,
// because GoogleTest requires names within a suite to be unique.
INSTANTIATE_TEST_SUITE_P(BothKinds, SwitchFileTest,
                         ::testing::Combine(::testing::ValuesIn(kSwitchCases),
                                            ::testing::Values(DailyLogKind::kDevice, DailyLogKind::kCapture)),
                         SwitchCaseName);

TEST_F(DailyLogFileTest, NoSwitchFileMeansNoLog) {
  EXPECT_EQ(OpenDailyLogFile(DailyLogKind::kDevice), nullptr);
  EXPECT_EQ(OpenDailyLogFile(DailyLogKind::kCapture), nullptr);
  EXPECT_EQ(dir_.ListFiles(), "");
}

TEST_F(DailyLogFileTest, OverlongSwitchFileIsReadWithinItsLimitAndTurnsLoggingOff) {
  // Only 1023 bytes count, so the directory text is 1022 characters and its log path too long.
  dir_.WriteSwitchFile("logs/" + std::string(3000, '/') + "\n");
  // Repeated slashes still lead to logs, so a path of any length would open a file there if
  // nothing limited it. Here 1022 characters of directory and 20 of file name make 1042, above the
  // 1023 that fit.
  EXPECT_FALSE(WriteOneLine(DailyLogKind::kDevice));
  EXPECT_FALSE(WriteOneLine(DailyLogKind::kCapture));
  EXPECT_EQ(dir_.ListFiles(), "");
}

// Nested relative directories whose joined name has exactly the given length.
std::string MakeDirectoryOfLength(const std::filesystem::path& root, size_t length) {
  std::string path;
  while (path.size() < length) {
    // Parts stay at 200 characters because file systems commonly limit one name to 255. The
    // joining slash is counted: for 1003 the path grows 200, 401, 602, 803, and the last part is
    // 1003 - 803 - 1 = 199.
    size_t part = std::min<size_t>(200, length - path.size() - (path.empty() ? 0 : 1));
    if (!path.empty()) path += '/';
    path += std::string(part, 'd');
  }
  std::filesystem::create_directories(root / path);
  return path;
}

TEST_F(DailyLogFileTest, PathOfAtMost1023CharactersOpensLongerOpensNothing) {
  // "<dir>/Q17DEV_2021-3-4.log" adds 20 characters to the directory.
  const std::string fits = MakeDirectoryOfLength(dir_.root(), 1003);
  dir_.WriteSwitchFile(fits + "\n");
  EXPECT_TRUE(WriteOneLine(DailyLogKind::kDevice));
  EXPECT_EQ(dir_.ListFiles(), fits + "/Q17DEV_2021-3-4.log");

  // Both directory trees start with the same part of 200 characters, so removing it takes the
  // first log away too and the empty listing below speaks for the second attempt alone.
  std::filesystem::remove_all(dir_.root() / std::string(200, 'd'));
  // One character more gives 1004 + 20 = 1024, the first length that no longer opens.
  const std::string too_long = MakeDirectoryOfLength(dir_.root(), 1004);
  dir_.WriteSwitchFile(too_long + "\n");
  EXPECT_FALSE(WriteOneLine(DailyLogKind::kDevice));
  EXPECT_EQ(dir_.ListFiles(), "");  // nothing written to a shortened path either
}

struct LongDirectoryCase {
  size_t currentDirectoryLength;  // absolute, in characters
  bool deviceOn;
  bool captureOn;
};

class LongCurrentDirectoryTest : public DailyLogFileTest,
                                 public ::testing::WithParamInterface<LongDirectoryCase> {};

TEST_P(LongCurrentDirectoryTest, BothKindsFindTheSwitchFileWhileTheDirectoryFits) {
  const LongDirectoryCase& c = GetParam();
  std::string cwd = dir_.root().string();
  // Leaves room for a slash and at least one character. From a root of 20 characters the loop
  // reaches 221, 422, 623 and 824, then adds a slash and 175 characters to end at 1000.
  ASSERT_LT(cwd.size() + 2, c.currentDirectoryLength);
  while (cwd.size() < c.currentDirectoryLength) {
    cwd += '/';
    cwd += std::string(std::min<size_t>(200, c.currentDirectoryLength - cwd.size()), 'c');
  }
  ASSERT_EQ(cwd.size(), c.currentDirectoryLength);
  std::filesystem::create_directories(cwd + "/l");
  std::filesystem::current_path(cwd);
  // Written by its bare name, so it lands in the long current directory. Its content is the
  // relative directory "l", which keeps the log path at 21 characters whatever the current
  // directory's length; only finding the switch file is put to the test.
  FILE* switch_file = fopen("q17.pc", "wb");
  ASSERT_NE(switch_file, nullptr);
  fputs("l\n", switch_file);
  fclose(switch_file);

  EXPECT_EQ(WriteOneLine(DailyLogKind::kDevice), c.deviceOn);
  EXPECT_EQ(WriteOneLine(DailyLogKind::kCapture), c.captureOn);
  EXPECT_EQ(std::filesystem::exists(cwd + "/l/Q17DEV_2021-3-4.log"), c.deviceOn);
  EXPECT_EQ(std::filesystem::exists(cwd + "/l/Q17CAP_2021-3-4.log"), c.captureOn);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongCurrentDirectoryTest,
    ::testing::Values(LongDirectoryCase{1000, true, true},
                      // The switch file's full path passes 1023 characters: still the same file.
                      LongDirectoryCase{1020, true, true}, LongDirectoryCase{1023, true, true},
                      // A current directory that does not fit is not read: no switch file for
                      // capture objects, while the relative name still finds it.
                      LongDirectoryCase{1024, true, false}, LongDirectoryCase{1500, true, false}),
    [](const ::testing::TestParamInfo<LongDirectoryCase>& info) {
      return "CurrentDirectoryOf" + std::to_string(info.param.currentDirectoryLength);
    });

TEST_F(DailyLogFileTest, LineLayoutIsExactAndLineEndsBecomeCrLf) {
  dir_.EnableLogging();
  FILE* stream = OpenDailyLogFile(DailyLogKind::kDevice);
  ASSERT_NE(stream, nullptr);
  // The volatile pointer hides the null from the compiler, which could otherwise warn about a null
  // %s argument or fold it.
  const char* volatile no_text = nullptr;
  // The %s value holds percent signs of its own and must come out unchanged, and the last number
  // needs more than 32 bits, so reading it at the wrong width would show.
  WriteDailyLogLine(stream, "GetCapability", 193, "[Q17Device]::a=%d s=%s n=%s p=%p big=%lld \n", -5,
                    "100%d%s", no_text, reinterpret_cast<const void*>(0xABCDu),
                    -9000000000LL);
  // The handle is already open: the second line must carry the new time, so the stamp is taken at
  // the write. Zero fields print as a single 0.
  q17_testing::SetLocalTime(MakeLocalTime(2021, 3, 4, 0, 0, 0, 0));
  WriteDailyLogLine(stream, "F", 7, "two\nlines\n ");
  CloseDailyLogFile(stream);

  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4)),
            "2021-3-4 9:5:7:42 , GetCapability line 193: [Q17Device]::a=-5 s=100%d%s n=(null) "
            "p=0000ABCD big=-9000000000 \r\n"
            "2021-3-4 0:0:0:0 , F line 7: two\r\nlines\r\n ");
}

TEST_F(DailyLogFileTest, ReopeningAppends) {
  dir_.EnableLogging();
  ASSERT_TRUE(WriteOneLine(DailyLogKind::kCapture));
  ASSERT_TRUE(WriteOneLine(DailyLogKind::kCapture));
  const std::string line = "2021-3-4 9:5:7:42 , Probe line 1: probe\r\n";
  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17CAP_", 2021, 3, 4)), line + line);
}

TEST_F(DailyLogFileTest, LongLinesAreCutAt4095CharactersBeforeLineEndsWiden) {
  dir_.EnableLogging();
  FILE* stream = OpenDailyLogFile(DailyLogKind::kDevice);
  ASSERT_NE(stream, nullptr);
  // This start is 30 characters long and counts towards the 4095, so 4065 characters of text
  // remain. The first line thereby loses its line feed, and the second follows it directly.
  const std::string prefix = "2021-3-4 9:5:7:42 , F line 1: ";
  const std::string long_value(5000, 'a');
  WriteDailyLogLine(stream, "F", 1, "%s\n", long_value.c_str());
  const std::string feeds(5000, '\n');
  WriteDailyLogLine(stream, "F", 1, "%s", feeds.c_str());
  CloseDailyLogFile(stream);

  const std::string bytes = ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4));
  const size_t kept_feeds = 4095 - prefix.size();
  std::string widened;
  // The cut comes before widening: the 4065 line feeds kept become 8130 bytes, so this line takes
  // 8160 bytes in the file.
  for (size_t i = 0; i < kept_feeds; ++i) widened += "\r\n";
  EXPECT_EQ(bytes, prefix + std::string(4095 - prefix.size(), 'a') + prefix + widened);
}

TEST_F(DailyLogFileTest, AHandleOpenedBeforeMidnightKeepsItsDay) {
  dir_.EnableLogging();
  q17_testing::SetLocalTime(MakeLocalTime(2021, 12, 31, 23, 59, 59, 999));
  FILE* before = OpenDailyLogFile(DailyLogKind::kDevice);
  ASSERT_NE(before, nullptr);
  q17_testing::SetLocalTime(MakeLocalTime(2022, 1, 1, 0, 0, 0, 1));
  // The name comes from the time of opening and the stamp from the time of writing, so this line,
  // stamped 2022-1-1, goes into the file of 2021-12-31.
  WriteDailyLogLine(before, "F", 1, "late\n");
  FILE* after = OpenDailyLogFile(DailyLogKind::kDevice);
  ASSERT_NE(after, nullptr);
  WriteDailyLogLine(after, "F", 2, "new day\n");
  CloseDailyLogFile(before);
  CloseDailyLogFile(after);

  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 12, 31)), "2022-1-1 0:0:0:1 , F line 1: late\r\n");
  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2022, 1, 1)), "2022-1-1 0:0:0:1 , F line 2: new day\r\n");
}

TEST_F(DailyLogFileTest, ConcurrentHandlesAppendWholeLinesWithoutOverwriting) {
  dir_.EnableLogging();
  constexpr int kThreads = 6;
  constexpr int kLines = 300;
  const std::string filler(300, 'x');  // long lines make a torn or overwritten line visible
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it; filler may be taken by reference because the
    // threads are joined before it goes away.
    threads.emplace_back([t, &filler] {
      FILE* stream = OpenDailyLogFile(DailyLogKind::kCapture);
      // A handle that did not open writes nothing here, which the total count at the end then
      // reports.
      for (int i = 0; i < kLines && stream != nullptr; ++i) {
        // The thread's number is passed as the source line, so the reader can tell which handle
        // wrote a line.
        WriteDailyLogLine(stream, "T", t, "%d %s\n", i, filler.c_str());
      }
      CloseDailyLogFile(stream);
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::string bytes = ReadFileBytes(dir_.logs() / DailyFileName("Q17CAP_", 2021, 3, 4));
  std::vector<int> next(kThreads, 0);
  size_t start = 0;
  int lines = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = bytes.substr(start, end - start);
    int thread = -1, index = -1;
    ASSERT_EQ(sscanf(line.c_str(), "2021-3-4 9:5:7:42 , T line %d: %d ", &thread, &index), 2) << line;
    ASSERT_TRUE(thread >= 0 && thread < kThreads);
    // Expecting exactly the next index for a thread catches a repeated, skipped or swapped line.
    EXPECT_EQ(index, next[thread]++) << "lines of one handle keep their order";
    EXPECT_EQ(line.substr(line.size() - filler.size()), filler);
    start = end + 2;
    ++lines;
  }
  // Lines missing at the end of one handle would pass the order check; the total of 6 * 300 = 1800
  // catches them.
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
}  // namespace q17
