#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace lwb::platform {
namespace {

// posix_spawn reports a failed exec (missing file, no permission, bad interpreter) as its result, so
// "started" means the new program is running.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid) {
  if (program.empty()) return ENOENT;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const bool searchPath = program.find('/') == std::string::npos;
  return searchPath ? posix_spawnp(pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                    : posix_spawn(pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  pid_t pid = 0;
  const int result = Spawn(program, arguments, &pid);
  if (result != 0) return result;
  // Nobody waits for the program; this thread collects its exit so that no zombie stays behind.
  std::thread([pid] { WaitFor(pid); }).detach();
  return 0;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, int* exitStatus) {
  pid_t pid = 0;
  const int result = Spawn(program, arguments, &pid);
  if (result != 0) return result;
  const int status = WaitFor(pid);
  if (exitStatus) *exitStatus = status;
  return 0;
}

}  // namespace lwb::platform
