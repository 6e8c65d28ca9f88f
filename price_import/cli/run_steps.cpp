/*
 * Holds the steps the dry run and the import share: the interrupt flag that StopRequested sets and
 * ReadRows checks, reading rows into a Tally, the wording of messages, and the change watch. Watch
 * starts reading the current list on a std::async thread. CompareLists collects that list with
 * get(), so it must come after Watch, and the future can be taken only once. WriteReport uses the
 * comparison when one was made.
 */
#include "price_import/cli/run_steps.h"

#include <cstdio>

#include "price_import/cli/import_run.h"
#include "price_import/sources/row_rules.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"

namespace price_list {

namespace {

// The interrupt handler writes this flag; volatile std::sig_atomic_t is the type such a handler
// may write.
volatile std::sig_atomic_t g_interrupted = 0;

}  // namespace

void StopRequested() { g_interrupted = 1; }

std::string Parts(long long count) {
  return std::to_string(count) + (count == 1 ? " part" : " parts");
}

std::string InPlainWords(std::string text) {
  for (std::size_t ours = 0; ours < product_db::kProductColumns.size(); ++ours) {
    const std::string_view name = product_db::kProductColumns[ours].name;
    // Every occurrence of each column name is replaced with PlainColumnName, one column after
    // another.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), PlainColumnName(ours));
    }
  }
  return text;
}

std::string Sentence(const std::string& message) {
  // Only the last line is looked at. If it starts with "  --" (an option to copy), the message is
  // left as it is; otherwise a full stop is added, so "cannot open" becomes "cannot open.".
  const std::size_t line = message.rfind('\n');
  const bool option = line != std::string::npos && message.compare(line, 5, "\n  --") == 0;
  return option ? message : message + ".";
}

Tally ReadRows(PriceListSource& source, bool stop_at_bad,
               const std::function<void(const SourceRow&)>& take) {
  Tally tally;
  SourceRow row;
  while (source.Next(row)) {
    // Checked after Next has read a row, so the row just read is dropped before the loop ends.
    if (g_interrupted != 0) break;
    // JoinLines and TrimBlanks return how many values they changed, and these add up across rows.
    tally.joined += JoinLines(row);
    tally.trimmed += TrimBlanks(row);
    if (const auto problem = RowProblem(row)) {
      tally.bad.push_back({row.where, *problem});
      // Returns before the interrupt flag is looked at; the row that stopped the reading is the
      // last entry in bad.
      if (stop_at_bad) return tally;
      continue;
    }
    ++tally.rows;
    if (!tally.bad.empty()) ++tally.good_after_bad;
    take(row);
  }
  tally.interrupted = g_interrupted != 0;
  return tally;
}

std::string Counts(const Tally& tally, bool skipped) {
  // For example, two bad rows and three trimmed values, when skipped, give "2 skipped, 3 values
  // trimmed of blanks"; the joined clause is added only when it is above zero.
  std::string text = std::to_string(tally.bad.size()) + (skipped ? " skipped, " : " bad, ") +
                     std::to_string(tally.trimmed) + " values trimmed of blanks";
  if (tally.joined > 0) {
    text += ", " + std::to_string(tally.joined) + " values with line breaks joined onto one line";
  }
  return text;
}

void PrintLeftOut(const PriceListSource& source) {
  const std::vector<std::string> ignored = source.IgnoredColumns();
  if (!ignored.empty()) {
    std::string names;
    for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
    std::printf("Columns not imported (none of ours): %s\n", names.c_str());
  }
  for (const std::string& row : source.NotParts()) std::printf("not a part: %s\n", row.c_str());
}

void Watch(const ImportArguments& args, ChangeWatch& watch) {
  // Without a list to replace (a first import) the new one is not kept for
  // comparing either.
  watch.active = !args.allow_empty && product_db::platform::RegularFileSize(args.target) != 0;
  if (watch.active) watch.old = std::async(std::launch::async, ReadCurrentList, args.target);
}

std::optional<std::string> CompareLists(const ImportArguments& args, ChangeWatch& watch, bool quiet,
                                        const TextsAt& new_texts) {
  if (!watch.active) return std::nullopt;
  // Blocks until the reading thread ends; nullopt means there was no list to compare with.
  std::optional<CurrentList> old = watch.old.get();
  if (!old) return std::nullopt;  // a first import: nothing to compare with
  watch.changes.Compare(std::move(*old), new_texts);
  watch.compared = true;
  if (!quiet) std::printf("%s", watch.changes.Summary().c_str());
  // With --accept-changes the summary is still printed, but the guard never refuses.
  if (args.accept_changes) return std::nullopt;
  return watch.changes.LooksWrong();
}

void WriteReport(const ImportArguments& args, const ChangeWatch& watch) {
  if (args.report.empty()) return;
  if (watch.compared) {
    watch.changes.WriteReport(args.report);
  } else {
    // Without a comparison an empty ListChanges writes the report, so the asked-for file is still
    // made.
    ListChanges().WriteReport(args.report);
  }
  std::printf("The differences are in %s.\n", args.report.c_str());
}

}  // namespace price_list
