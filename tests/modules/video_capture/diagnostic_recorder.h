// Test support: collects the diagnostic facility's messages while it exists.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/diagnostic_log_testing.h"

namespace q17_test {

class DiagnosticRecorder : public q17::DiagnosticStream {
 public:
  DiagnosticRecorder() {
    q17::diagnostic_testing::SetSettings({q17::None, q17::Verbose, false, false, false});
    q17::diagnostic_testing::AddStream(this);
  }
  ~DiagnosticRecorder() override {
    q17::diagnostic_testing::RemoveStream(this);
    q17::diagnostic_testing::SetSettings(q17::diagnostic_testing::InitialSettings());
  }
  void OnDiagnosticMessage(const std::string& text, q17::DiagnosticSeverity severity) override {
    std::lock_guard<std::mutex> hold(_mutex);
    _messages.push_back(text);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(_mutex);
    std::vector<std::string> out;
    out.swap(_messages);
    return out;
  }

 private:
  std::mutex _mutex;
  std::vector<std::string> _messages;
};

}  // namespace q17_test
