/*
 * Forks a child that writes into two unlinked temporary files, read back only after it ends;
 * unlike a pipe, a file does not block a writer nobody reads yet.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace q17_test {
namespace {

std::string ReadAll(int fd) {
  std::string data;
  // The child shares this descriptor's file offset, and its writes have moved it forward.
  lseek(fd, 0, SEEK_SET);
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof(chunk))) > 0) data.append(chunk, static_cast<size_t>(n));
  return data;
}

int TempFile() {
  char name[] = "/tmp/q17_child_XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  return fd;
}

}  // namespace

int StartInChild(const std::function<void()>& body, int out_fd, int err_fd) {
  // Text left buffered here would be copied by fork and flushed into the child's output too.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    // Skips the exit handlers and static destructors copied from the parent.
    _exit(0);
  }
  return pid;
}

ChildResult RunInChild(const std::function<void()>& body) {
  ChildResult result;
  const int out_fd = TempFile();
  const int err_fd = TempFile();
  const pid_t pid = StartInChild(body, out_fd, err_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  // A body calling exit(3) gives 3; one ended by abort gives -1 here and SIGABRT in signal.
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  result.signalled = WIFSIGNALED(status);
  result.signal = result.signalled ? WTERMSIG(status) : 0;
  result.out = ReadAll(out_fd);
  result.err = ReadAll(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

}  // namespace q17_test
