#pragma once

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "price_import/changes/list_changes.h"
#include "price_import/cli/import_arguments.h"
#include "price_import/sources/price_list_source.h"

// The steps the dry run (dry_run.cpp) and the import (import_run.cpp) share:
// reading a source through the row rules, what they say of it, and the
// comparison with the list being replaced.
namespace price_list {

struct BadRow {
  std::string where;    // "line 7"
  std::string problem;  // "PartNumber is empty"
};

// What reading a source through the row rules found.
struct Tally {
  long long rows = 0;            // good rows
  long long trimmed = 0;         // values trimmed of blanks
  long long joined = 0;          // values whose line breaks became blanks
  std::vector<BadRow> bad;       // in the source's order
  long long good_after_bad = 0;  // good rows after the first bad one
  bool interrupted = false;
};

// Reads every row of `source` through the row rules, handing each good one
// to `take`; with `stop_at_bad` the reading ends at the first bad row, and
// at the next row after StopRequested.
Tally ReadRows(PriceListSource& source, bool stop_at_bad,
               const std::function<void(const SourceRow&)>& take);

// "2 bad, 3 values trimmed of blanks" ("skipped" for an import's).
std::string Counts(const Tally& tally, bool skipped);

// Our column names in a message, as a shop's manager calls them:
// "PartNumber is empty" -> "part number is empty".
std::string InPlainWords(std::string text);

// A refusal's message as a sentence: its full stop, unless it ends with an
// option to copy, which must stay exactly as it is to be followed word for
// word.
std::string Sentence(const std::string& message);

// The columns left out and the rows that are no part, as both an import and
// a dry run say them.
void PrintLeftOut(const PriceListSource& source);

// The change against the list being replaced. The old list is read in a
// thread of its own while the new one is read; an import that empties the
// list on purpose is not compared.
struct ChangeWatch {
  explicit ChangeWatch(bool keep_texts) : changes(keep_texts) {}
  bool active = false;
  std::future<std::optional<CurrentList>> old;
  ListChanges changes;
  bool compared = false;

  void Add(const SourceRow& row) {
    if (active) changes.Add(row);
  }
};

// Starts reading the list at the target, when there is one to compare with.
void Watch(const ImportArguments& args, ChangeWatch& watch);

// Compares the new list with the old one (once) and prints the change
// unless `quiet`. The guard's finding, when it refuses; nullopt when the
// import may go on. `new_texts` reads the new list's texts where the import
// wrote them (a dry run keeps them).
std::optional<std::string> CompareLists(const ImportArguments& args, ChangeWatch& watch, bool quiet,
                                        const TextsAt& new_texts = {});

// --report's file, when asked for.
void WriteReport(const ImportArguments& args, const ChangeWatch& watch);

inline constexpr const char* kBadRowAdvice =
    "Correct it in the source, or add --skip-bad-rows to import the other rows and list the ones "
    "left out.";

}  // namespace price_list
