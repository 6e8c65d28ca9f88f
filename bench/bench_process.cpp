/*
 * Measures processes for the Linux benchmark: its own peak memory through getrusage, a command's
 * output through popen, and a command's peak memory by starting this program again with
 * --peak-memory-of, whose PrintPeakRssOf prints the figure in MiB for ShellPeakRssMiB to read
 * back.
 */
#include "bench/bench_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench {

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

double ShellPeakRssMiB(const std::string& command) {
  std::string quoted = "'";
  // Each single quote becomes '\'' so the whole command reaches the new program as one shell word:
  // it's becomes 'it'\''s'.
  for (const char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return std::atof(Shell("'" + self + "' --peak-memory-of " + quoted).c_str());
}

int PrintPeakRssOf(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed; 127 is the shell's status for a command that could not be run.
    _exit(127);
  }
  // wait4's usage of the shell covers the processes it waited for.
  rusage usage{};
  int status = 0;
  // ru_maxrss is in KiB on Linux, so 524288 prints as 512.0 MiB.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
  std::printf("%.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

}  // namespace bench
