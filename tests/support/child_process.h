// Runs a piece of code in a forked child with its standard output and standard error captured
// byte for byte, for the paths that end the process.
#pragma once

#include <functional>
#include <string>

namespace q17_test {

struct ChildResult {
  bool exited = false;     // returned or called exit
  int exit_code = -1;
  bool signalled = false;  // ended by a signal
  int signal = 0;
  std::string out;         // everything written to standard output
  std::string err;         // everything written to standard error
};

ChildResult RunInChild(const std::function<void()>& body);

// Starts the body in a forked child whose standard output and error are the given descriptors,
// and answers its process id at once (the caller waits for it); the child ends when the body
// returns.
int StartInChild(const std::function<void()>& body, int out_fd, int err_fd);

}  // namespace q17_test
