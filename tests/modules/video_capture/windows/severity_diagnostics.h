// Test support: the diagnostic messages of one source file of the backend, each with its
// severity in front ("<severity> (<file>:<line>): <text>", without the line end).
#pragma once

#include <string>

#include "diagnostic_recorder.h"

namespace q17_test {

class SeverityDiagnostics : public DiagnosticRecorder {
 public:
  // Keeps the messages whose location names `source` (the base name without extension).
  explicit SeverityDiagnostics(const std::string& source) : _location("(" + source + ":") {}

  void OnDiagnosticMessage(const std::string& text, q17::DiagnosticSeverity severity) override {
    if (text.find(_location) == std::string::npos) return;
    static const char* const kNames[] = {"Verbose", "Info", "Warning", "Error", "None"};
    std::string line = std::string(kNames[severity]) + " " + text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    DiagnosticRecorder::OnDiagnosticMessage(line, severity);
  }

 private:
  const std::string _location;
};

}  // namespace q17_test
