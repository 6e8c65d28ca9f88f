#pragma once

#include <string>

// What the Linux benchmark asks of its process and of the shell.
namespace bench {

// Peak resident memory of this process so far, in MiB.
double PeakRssMiB();

// Runs a shell command, returns its standard output.
std::string Shell(const std::string& command);

// Runs a shell command (its output left as it goes), returns the peak
// resident memory of the largest of its processes, in MiB.
double ShellPeakRssMiB(const std::string& command);

}  // namespace bench
