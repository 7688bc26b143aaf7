/*
 * Runs a program to its end and hands back what it wrote, how it ended and its peak memory, with
 * small file and text helpers for the tests around it. Standard input, output and error are
 * temporary files rather than pipes, so a child that writes a lot never blocks waiting for the
 * parent to read.
 */
#include "process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kdk::e2e {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

OwnTemporaryFolder::OwnTemporaryFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "kdk-test-XXXXXX").string();
  // On failure path_ stays empty, and the destructor then removes nothing.
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

OwnTemporaryFolder::~OwnTemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input) {
  char in_name[] = "/tmp/kdk-e2e-in-XXXXXX";
  char out_name[] = "/tmp/kdk-e2e-out-XXXXXX";
  char err_name[] = "/tmp/kdk-e2e-err-XXXXXX";
  const int in_fd = mkstemp(in_name);
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  // The child inherits this descriptor's offset, so it must be rewound after the write or the
  // child would read end of file at once.
  if (!input.empty() && ::write(in_fd, input.data(), input.size()) < 0) std::perror("write");
  ::lseek(in_fd, 0, SEEK_SET);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  ProcessResult result;
  const pid_t pid = ::fork();
  // execve searches no PATH and adds nothing to env: argv[0] must be a path, and env is the
  // child's whole environment.
  if (pid == 0) {
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::execve(args[0], args.data(), envp.data());
    // Reached only when execve fails; _Exit skips the exit handlers and stdio buffers copied from
    // the parent.
    std::_Exit(127);
  }
  int wait_status = 0;
  struct rusage usage {};
  ::wait4(pid, &wait_status, 0, &usage);
  result.peak_rss_kb = usage.ru_maxrss;
  // A child killed by signal 11 gives 139.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  ::close(in_fd);
  ::close(out_fd);
  ::close(err_fd);
  result.out = read_file(out_name);
  result.err = read_file(err_name);
  ::unlink(in_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return result;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // The search resumes after the inserted text; otherwise turning "\n" into "\r\n" would find its
  // own LF forever.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace kdk::e2e
