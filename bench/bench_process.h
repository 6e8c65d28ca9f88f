#pragma once

#include <string>

// What the Linux benchmark asks of its process and of the shell.
namespace bench {

// Peak resident memory of this process so far, in MiB.
double PeakRssMiB();

// Runs a shell command, returns its standard output.
std::string Shell(const std::string& command);

// Runs a shell command (its output left as it goes), returns the peak
// resident memory of the largest of its processes, in MiB. It is run by a
// fresh copy of this program (`--peak-memory-of COMMAND`, PrintPeakRssOf):
// a process started from this one would count this one's memory as its own
// until it runs the command.
double ShellPeakRssMiB(const std::string& command);
int PrintPeakRssOf(const std::string& command);

}  // namespace bench
