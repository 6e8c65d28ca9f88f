/*
 * Keeps the benchmark's count of missed targets and its list of compared figures in file-scope
 * globals, prints aligned result lines, and writes the comparisons out as a JSON array. Check and
 * Same count failures as they print, and Verdict reads that count, so it belongs after the last
 * check. WriteJson writes only what Compared has recorded before it is called.
 */
#include "bench/bench_report.h"

#include <cstdio>
#include <fstream>

namespace bench {

namespace {

int g_failures = 0;

// Every pair of figures compared, for bench.json.
struct Comparison {
  std::string scenario;
  double ours_ms;
  std::string reference;
  double reference_ms;
};
std::vector<Comparison> g_comparisons;

// Puts a backslash before each double quote and backslash and wraps the result in quotes: a"b
// becomes "a\"b".
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void Compared(const std::string& scenario, double ours_ms, const std::string& reference,
              double reference_ms) {
  g_comparisons.push_back({scenario, ours_ms, reference, reference_ms});
}

void WriteJson(const std::string& path) {
  std::ofstream out(path);
  out << "[\n";
  for (std::size_t i = 0; i < g_comparisons.size(); ++i) {
    const Comparison& c = g_comparisons[i];
    char figures[160];
    // The ratio is ours over the reference, so below 1 means ours was faster: 0.5 ms against 2 ms
    // gives 0.2500.
    std::snprintf(figures, sizeof figures,
                  "\"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.4f", c.ours_ms,
                  c.reference_ms, c.ours_ms / c.reference_ms);
    // Every object but the last is followed by a comma, which keeps the array valid JSON.
    out << "  {\"scenario\": " << JsonText(c.scenario) << ", " << figures
        << ", \"reference\": " << JsonText(c.reference) << "}"
        << (i + 1 < g_comparisons.size() ? ",\n" : "\n");
  }
  out << "]\n";
}

void Line(const std::string& what, double ms, const std::string& verdict) {
  std::printf("  %-64s %10.2f ms  %s\n", what.c_str(), ms, verdict.c_str());
}

std::string Check(bool ok, const std::string& target) {
  if (!ok) ++g_failures;
  // The target follows the verdict word: Check(false, "<= 2 ms") counts one failure and returns
  // "MISSED <= 2 ms".
  return (ok ? "ok    " : "MISSED ") + target;
}

void Same(const std::string& what, const std::vector<std::string>& ours,
          const std::vector<std::string>& reference) {
  const bool same = ours == reference;
  if (!same) ++g_failures;
  std::printf("  %-64s %10zu rows  %s\n", what.c_str(), ours.size(),
              same ? "same rows, same order" : "DIFFERENT from the plain scan");
}

int Failures() { return g_failures; }

int Verdict() {
  std::printf("\n%s\n", g_failures == 0
                            ? "every target met"
                            : (std::to_string(g_failures) + " target(s) missed").c_str());
  // Any missed target or differing search makes the exit status 1.
  return g_failures == 0 ? 0 : 1;
}

}  // namespace bench
