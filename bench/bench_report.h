#pragma once

#include <string>
#include <vector>

// What the benchmark prints, and the figures it keeps for bench.json.
namespace bench {

// One figure, with the verdict on it ("" for a figure given for comparison).
void Line(const std::string& what, double ms, const std::string& verdict = "");
// The verdict on a target; a missed target is counted.
std::string Check(bool ok, const std::string& target);
// Whether two searches found the same rows in the same order; a difference
// is counted.
void Same(const std::string& what, const std::vector<std::string>& ours,
          const std::vector<std::string>& reference);
// A pair of figures compared, for bench.json.
void Compared(const std::string& scenario, double ours_ms, const std::string& reference,
              double reference_ms);
void WriteJson(const std::string& path);
// How many targets were missed (and differences found) so far.
int Failures();
// The closing line and the exit status.
int Verdict();

}  // namespace bench
