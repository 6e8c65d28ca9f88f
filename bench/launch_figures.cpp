#include "bench/launch_figures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_report.h"
#include "bench/bench_timing.h"

namespace bench {

namespace {

constexpr int kTurns = 3;
constexpr const char* kDropCaches = "/proc/sys/vm/drop_caches";

// The script's median of three launches, in milliseconds (0 when it failed).
double LaunchMs(const Launch& l, const std::string& folder, const std::string& field,
                const std::string& typed, const std::string& mode = "",
                const std::string& rows_to = "") {
  std::string command;
  if (!rows_to.empty()) command += "FIRST_ANSWER_ROWS='" + rows_to + "' ";
  command += "'" + l.script + "' '" + l.program + "' '" + folder + "' " + field + " '" + typed +
             "' " + mode;
  return std::atof(Shell(command).c_str());
}

// Each line's first word: the part number Copy put first (compared by its
// first word, as a part number may hold a blank).
std::vector<std::string> FirstWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> words;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    words.push_back(word);
  }
  return words;
}

void PartNumber(const Launch& l) {
  std::vector<double> smalls;
  std::vector<double> larges;
  for (int i = 0; i < kTurns; ++i) {  // in turns: a busy machine slows both alike
    larges.push_back(LaunchMs(l, l.folder, "part", "ab12"));
    smalls.push_back(LaunchMs(l, l.one_row, "part", "ab12"));
  }
  const double small = Median(smalls);
  const double large = Median(larges);
  Line("launch to first answer, part number, one-row list", small);
  Line("launch to first answer, part number, " + std::to_string(l.rows) + " rows", large,
       Check(large > 0 && small > 0 && large <= 1.5 * small, "<= 1.5 x one-row list"));
  Compared("launch to first answer", large, "launch to first answer, one-row list", small);
}

// Two words at once after the launch: the search reads the list from the
// file while the window's background read waits.
double Description(const Launch& l, const Table& table) {
  const std::string rows_to = l.folder + "/first-answer-rows.txt";
  std::vector<double> ours;
  std::vector<double> full_reads;
  for (int i = 0; i < kTurns; ++i) {
    ours.push_back(LaunchMs(l, l.folder, "description", "brass valve", "", rows_to));
    full_reads.push_back(MedianMs(3, [&] { SqliteFullRead(l.db_path); }));
  }
  std::vector<std::string> expected;
  for (const std::string& part : PlainScan(table, {"brass", "valve"})) {
    std::istringstream fields(part);
    fields >> expected.emplace_back();
  }
  Same("check: launch to first answer, two words", FirstWords(rows_to), expected);
  const double mine = Median(ours);
  const double full_read = Median(full_reads);
  // The launch itself takes a fixed fifth of a second or so: the target is
  // the search's, where the list is large enough for it to tell.
  Line("launch to first answer, two words (brass valve)", mine,
       l.rows >= 10'000'000
           ? Check(mine > 0 && mine <= 0.5 * full_read, "<= 0.5 x SQLite full read")
           : "(the target, 0.5 x SQLite full read, is at 10M rows)");
  Compared("launch to first answer, two words", mine, "SQLite full read", full_read);
  return mine;
}

// The first search of a morning: the page cache dropped before each launch
// (root only), against the same warm.
void ColdMorning(const Launch& l) {
  if (geteuid() != 0 || access(kDropCaches, W_OK) != 0) {
    std::printf("  %-64s %s\n", "launch to first answer, cold",
                "left out: dropping the page cache needs root");
    return;
  }
  std::vector<double> colds;
  std::vector<double> warms;
  for (int i = 0; i < kTurns; ++i) {
    colds.push_back(LaunchMs(l, l.folder, "description", "brass valve", "cold"));
    warms.push_back(LaunchMs(l, l.folder, "description", "brass valve"));
  }
  const double cold = Median(colds);
  const double warm = Median(warms);
  Line("launch to first answer, two words, warm", warm);
  // A cold morning reads the whole list from the disk: at a million parts
  // that adds little to the search; at ten million it is the disk's time.
  Line("launch to first answer, two words, cold (page cache dropped)", cold,
       l.rows <= 1'000'000 ? Check(cold > 0 && cold <= 1.3 * warm, "<= 1.3 x warm")
                           : "(the target is at 1M rows)");
  Compared("launch to first answer, two words, cold", cold, "the same, warm", warm);
}

}  // namespace

void LaunchFigures(const Launch& launch, const Table& table) {
  std::printf("\nThe real program (Xvfb)\n");
  PartNumber(launch);
  Description(launch, table);
  ColdMorning(launch);
}

}  // namespace bench
