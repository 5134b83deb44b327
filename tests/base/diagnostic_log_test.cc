#include "base/diagnostic_log.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/diagnostic_log_testing.h"
#include "q17_testing/kernel_control.h"

namespace q17 {
namespace {

using A = DiagnosticArgType;

struct RecordingStream : DiagnosticStream {
  std::vector<std::string> texts;
  std::vector<DiagnosticSeverity> severities;
  void OnDiagnosticMessage(const std::string& text, DiagnosticSeverity severity) override {
    texts.push_back(text);
    severities.push_back(severity);
  }
};

// Lowers the thresholds so that messages reach a recording stream, and restores the library's
// settings afterwards.
class DiagnosticLogTest : public ::testing::Test {
 protected:
  void SetUp() override { q17_testing::TakeDebuggerOutput(); }
  void TearDown() override {
    diagnostic_testing::RemoveStream(&stream_);
    diagnostic_testing::SetSettings(diagnostic_testing::InitialSettings());
    q17_testing::SetStdHandlesNull(false);
  }
  void Listen(diagnostic_testing::Settings settings = {None, Verbose, false, false, false}) {
    diagnostic_testing::SetSettings(settings);
    diagnostic_testing::AddStream(&stream_);
  }
  RecordingStream stream_;
};

TEST_F(DiagnosticLogTest, LibrarySettingsDiscardEveryMessageItWrites) {
  testing::internal::CaptureStderr();
  for (DiagnosticSeverity severity : {Verbose, Info, Warning, Error}) {
    EXPECT_TRUE(IsSilenced(severity));
    DiagnosticAt(severity, "f.cc", 10, "message ", 1);
  }
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", q17_testing::TakeDebuggerOutput());
}

TEST_F(DiagnosticLogTest, SilenceTestHoldsTheStreamListLock) {
  std::atomic<int32_t>* word = diagnostic_testing::StreamListLockWord();
  word->store(1);
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    DiagnosticAt(Info, "f.cc", 1, "x");
    returned.store(true);
  });
  Sleep(50);
  EXPECT_FALSE(returned.load());  // waits for the lock word
  word->store(0);
  caller.join();
  EXPECT_TRUE(returned.load());
}

TEST_F(DiagnosticLogTest, CallWithoutLocationReturnsWithoutTheLock) {
  std::atomic<int32_t>* word = diagnostic_testing::StreamListLockWord();
  word->store(1);
  static const A kCodes[] = {A::CString, A::End};
  DiagnosticLog(kCodes, "never read");  // would wait for ever if it took the lock
  word->store(0);
}

TEST_F(DiagnosticLogTest, SeverityNoneReachesDebuggerAndStandardErrorAtLibrarySettings) {
  EXPECT_FALSE(IsSilenced(None));
  testing::internal::CaptureStderr();
  DiagnosticAt(None, "src/dir/file.cc", 12, "hello ", 7);
  EXPECT_EQ("(file.cc:12): hello 7\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("(file.cc:12): hello 7\n", q17_testing::TakeDebuggerOutput());
}

TEST_F(DiagnosticLogTest, NullStandardErrorHandleFallsBackToTheRuntimeStream) {
  q17_testing::SetStdHandlesNull(true);
  testing::internal::CaptureStderr();
  DiagnosticAt(None, "file.cc", 3, "fallback");
  EXPECT_EQ("(file.cc:3): fallback\n", testing::internal::GetCapturedStderr());
}

TEST_F(DiagnosticLogTest, StreamsReceiveMessagesAtOrAboveTheirSeverity) {
  stream_.minimumSeverity = Warning;
  Listen();
  EXPECT_FALSE(IsSilenced(Verbose));
  DiagnosticAt(Info, "a.cc", 1, "info");
  DiagnosticAt(Warning, "a.cc", 2, "warning");
  DiagnosticAt(Error, "a.cc", 3, "error");
  ASSERT_EQ(2u, stream_.texts.size());
  EXPECT_EQ("(a.cc:2): warning\n", stream_.texts[0]);
  EXPECT_EQ(Warning, stream_.severities[0]);
  EXPECT_EQ("(a.cc:3): error\n", stream_.texts[1]);
  EXPECT_EQ("", q17_testing::TakeDebuggerOutput());  // below the debug threshold
}

TEST_F(DiagnosticLogTest, ValuesAreAppendedByTheirCodes) {
  Listen();
  const std::string ref = "ref";
  const StringSpan span{"spanXXX", 4};
  static const A kCodes[] = {A::SourceLocation, A::Int, A::Long, A::Int64, A::UInt, A::ULong, A::UInt64,
                             A::Double, A::LongDouble, A::CString, A::CString, A::StringRef, A::StringSpan,
                             A::Pointer, A::End};
  DiagnosticLog(kCodes, "v.cc", DiagnosticLocation(5, Info), -1, static_cast<LONG>(-2), -3LL, 4u,
                static_cast<ULONG>(5), 6ULL, 0.5, 2.5L, "c", static_cast<const char*>(nullptr), &ref, &span,
                reinterpret_cast<void*>(0xAB0Cu));
  ASSERT_EQ(1u, stream_.texts.size());
  EXPECT_EQ("(v.cc:5): -1-2-3456" "0.52.5c(null)refspanab0c\n", stream_.texts[0]);
}

// A span that holds no readable characters is a bad value: it shows as "(null)", like a null
// string, and the rest of the message follows.
TEST_F(DiagnosticLogTest, ASpanWithoutReadableCharactersShowsAsNull) {
  Listen();
  struct Case {
    const char* what;
    const StringSpan* span;
    const char* shown;
  };
  const StringSpan negative{"abc", -1};
  const StringSpan lowest{"abc", INT32_MIN};
  const StringSpan noCharacters{nullptr, 3};
  const StringSpan empty{nullptr, 0};
  const StringSpan part{"abc", 2};
  const Case cases[] = {{"negative length", &negative, "(null)"},
                        {"lowest length", &lowest, "(null)"},
                        {"no characters behind a length", &noCharacters, "(null)"},
                        {"no record", nullptr, "(null)"},
                        {"empty", &empty, ""},
                        {"two of three", &part, "ab"}};
  static const A kCodes[] = {A::SourceLocation, A::CString, A::StringSpan, A::CString, A::End};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stream_.texts.clear();
    DiagnosticLog(kCodes, "s.cc", DiagnosticLocation(8, Error), "[", c.span, "]");
    ASSERT_EQ(1u, stream_.texts.size());
    EXPECT_EQ(std::string("(s.cc:8): [") + c.shown + "]\n", stream_.texts[0]);
  }
}

TEST_F(DiagnosticLogTest, CodeThirteenOrMoreEndsTheListButTheMessageGoesOut) {
  Listen();
  static const A kCodes[] = {A::SourceLocation, A::Int, A::SourceLocation, A::Int, A::End};
  DiagnosticLog(kCodes, "v.cc", DiagnosticLocation(6, Info), 1, 2);
  static const A kCodes2[] = {A::SourceLocation, A::CString, static_cast<A>(99), A::End};
  DiagnosticLog(kCodes2, "v.cc", DiagnosticLocation(7, Info), "only");
  ASSERT_EQ(2u, stream_.texts.size());
  EXPECT_EQ("(v.cc:6): 1\n", stream_.texts[0]);
  EXPECT_EQ("(v.cc:7): only\n", stream_.texts[1]);
}

TEST_F(DiagnosticLogTest, LocationShowsTheBaseName) {
  Listen();
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {{"a/b\\c/d.cc", "d.cc"}, {"a\\b/c\\d.cc", "d.cc"}, {"plain.cc", "plain.cc"},
               {"dir/", ""}, {"..\\..\\modules\\x", "x"}};
  for (const auto& c : cases) {
    DiagnosticAt(Info, c.file, 9, "m");
  }
  static const A kNoFile[] = {A::SourceLocation, A::CString, A::End};
  DiagnosticLog(kNoFile, static_cast<const char*>(nullptr), DiagnosticLocation(9, Info), "no file");
  ASSERT_EQ(6u, stream_.texts.size());
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string("(") + cases[i].shown + ":9): m\n", stream_.texts[i]) << cases[i].file;
  }
  EXPECT_EQ("no file\n", stream_.texts[5]);
}

TEST_F(DiagnosticLogTest, ErrorContextAddsTheSuffix) {
  Listen();
  const struct {
    int32_t context;
    int32_t code;
    std::string suffix;
  } cases[] = {
      {SystemError, 5, "[0x00000005] Access is denied."},  // trailing line break removed
      {SystemError, static_cast<int32_t>(0x800705AA),
       "[0x800705AA] Insufficient system resources exist to complete the requested service."},
      {SystemError, 123456, "[0x0001E240]"},  // no system text
      {ErrorNumber, ENOENT, std::string("[0x00000002] ") + std::strerror(ENOENT)},
      {7, 9, "[0x00000009]"},
  };
  static const A kCodes[] = {A::SourceLocationWithError, A::CString, A::End};
  for (const auto& c : cases) {
    DiagnosticLog(kCodes, "e.cc", DiagnosticLocation(4, Error), c.context, c.code, "failed");
  }
  DiagnosticLog(kCodes, "e.cc", DiagnosticLocation(4, Error), static_cast<int32_t>(NoContext), 5, "plain");
  ASSERT_EQ(6u, stream_.texts.size());
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ("(e.cc:4): failed : " + cases[i].suffix + "\n", stream_.texts[i]);
  }
  EXPECT_EQ("(e.cc:4): plain\n", stream_.texts[5]);
}

TEST_F(DiagnosticLogTest, PrefixesCarryElapsedTimeAndThread) {
  // The start time is fixed by the first timestamped message: this test is the only one.
  Listen({None, Verbose, false, true, true});
  q17_testing::QueueTimerReadings({0x40000000u, 0x40000000u + 5, 0x40000000u + 1234567});
  DiagnosticAt(Info, "t.cc", 1, "a");
  DiagnosticAt(Info, "t.cc", 2, "b");
  q17_testing::ClearTimerReadings();
  ASSERT_EQ(2u, stream_.texts.size());
  const std::string thread = "[" + std::to_string(GetCurrentThreadId()) + "] ";
  EXPECT_EQ("[000:005] " + thread + "(t.cc:1): a\n", stream_.texts[0]);
  EXPECT_EQ("[1234:567] " + thread + "(t.cc:2): b\n", stream_.texts[1]);
}

TEST(HexStringTest, LowerCaseWithoutPrefixOrPadding) {
  EXPECT_EQ("0", HexString(0));
  EXPECT_EQ("80004005", HexString(0x80004005u));
  EXPECT_EQ("ab", HexString(0xABu));
}

TEST(PadToWidthTest, PadsOnlyShortTexts) {
  EXPECT_EQ("005", PadToWidth('0', 3, "5"));
  EXPECT_EQ("123", PadToWidth('0', 3, "123"));
  EXPECT_EQ("12345", PadToWidth('0', 3, "12345"));
  EXPECT_EQ("   ", PadToWidth(' ', 3, ""));
}

TEST(FixedStringBuilderTest, StaysTerminatedWithinItsCapacity) {
  char buffer[8];
  FixedStringBuilder builder(buffer, sizeof(buffer));
  EXPECT_STREQ("", builder.c_str());
  builder.Append("abc");
  builder.Append("defghij");  // room for 4 more
  EXPECT_STREQ("abcdefg", buffer);
  EXPECT_EQ(7u, builder.length());
  builder.AppendFormatted("%d", 5);
  EXPECT_STREQ("abcdefg", buffer);

  FixedStringBuilder formatted(buffer, sizeof(buffer));
  formatted.AppendFormatted("%d-%s", 12, "abcdefgh");
  EXPECT_STREQ("12-abcd", buffer);
  EXPECT_EQ(7u, formatted.length());
}

TEST(FixedStringBuilderTest, FailedFormattingKeepsTheEarlierText) {
  char buffer[16];
  FixedStringBuilder builder(buffer, sizeof(buffer));
  builder.Append("keep");
  // A wide character that the C locale cannot encode makes the formatting fail.
  builder.AppendFormatted("%lc", static_cast<wint_t>(0x20AC));
  EXPECT_STREQ("keep", buffer);
  EXPECT_EQ(4u, builder.length());
}

}  // namespace
}  // namespace q17
