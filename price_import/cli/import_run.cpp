#include "price_import/cli/import_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <vector>

#include "price_import/changes/list_changes.h"
#include "price_import/cli/import_platform.h"
#include "price_import/cli/import_progress.h"
#include "price_import/cli/open_source.h"
#include "price_import/sources/price_list_source.h"
#include "price_import/sources/row_rules.h"
#include "price_import/writer/access_backup.h"
#include "price_import/writer/product_writer.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "toolkit/runtime_error.h"

namespace price_list {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

std::string Shown(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string("(no value)");
}

// Our column names in a message, as a shop's manager calls them:
// "PartNumber is empty" -> "part number is empty".
std::string InPlainWords(std::string text) {
  for (std::size_t ours = 0; ours < product_db::kProductColumns.size(); ++ours) {
    const std::string_view name = product_db::kProductColumns[ours].name;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), PlainColumnName(ours));
    }
  }
  return text;
}

// A refusal's message as a sentence: its full stop, unless it ends with an
// option to copy, which must stay exactly as it is to be followed word for
// word.
std::string Sentence(const std::string& message) {
  const std::size_t line = message.rfind('\n');
  const bool option = line != std::string::npos && message.compare(line, 5, "\n  --") == 0;
  return option ? message : message + ".";
}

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
// to `take`; with `stop_at_bad` the reading ends at the first bad row.
Tally ReadRows(PriceListSource& source, bool stop_at_bad,
               const std::function<void(const SourceRow&)>& take) {
  Tally tally;
  SourceRow row;
  while (source.Next(row)) {
    if (g_interrupted != 0) break;
    tally.joined += JoinLines(row);
    tally.trimmed += TrimBlanks(row);
    if (const auto problem = RowProblem(row)) {
      tally.bad.push_back({row.where, *problem});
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
  std::string text = std::to_string(tally.bad.size()) + (skipped ? " skipped, " : " bad, ") +
                     std::to_string(tally.trimmed) + " values trimmed of blanks";
  if (tally.joined > 0) {
    text += ", " + std::to_string(tally.joined) + " values with line breaks joined onto one line";
  }
  return text;
}

// The columns left out and the rows that are no part, as both an import and
// a dry run say them.
void PrintLeftOut(const PriceListSource& source) {
  const std::vector<std::string> ignored = source.IgnoredColumns();
  if (!ignored.empty()) {
    std::string names;
    for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
    std::printf("Columns not imported (none of ours): %s\n", names.c_str());
  }
  for (const std::string& row : source.NotParts()) std::printf("not a part: %s\n", row.c_str());
}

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

void Watch(const ImportArguments& args, ChangeWatch& watch) {
  // Without a list to replace (a first import) the new one is not kept for
  // comparing either.
  watch.active = !args.allow_empty && product_db::platform::RegularFileSize(args.target) != 0;
  if (watch.active) watch.old = std::async(std::launch::async, ReadCurrentList, args.target);
}

// Compares the new list with the old one (once) and prints the change
// unless `quiet`. The guard's finding, when it refuses; nullopt when the
// import may go on. `new_texts` reads the new list's texts where the import
// wrote them (a dry run keeps them).
std::optional<std::string> CompareLists(const ImportArguments& args, ChangeWatch& watch, bool quiet,
                                        const TextsAt& new_texts = {}) {
  if (!watch.active) return std::nullopt;
  std::optional<CurrentList> old = watch.old.get();
  if (!old) return std::nullopt;  // a first import: nothing to compare with
  watch.changes.Compare(std::move(*old), new_texts);
  watch.compared = true;
  if (!quiet) std::printf("%s", watch.changes.Summary().c_str());
  if (args.accept_changes) return std::nullopt;
  return watch.changes.LooksWrong();
}

void WriteReport(const ImportArguments& args, const ChangeWatch& watch) {
  if (args.report.empty()) return;
  if (watch.compared) {
    watch.changes.WriteReport(args.report);
  } else {
    ListChanges().WriteReport(args.report);
  }
  std::printf("The differences are in %s.\n", args.report.c_str());
}

constexpr const char* kBadRowAdvice =
    "Correct it in the source, or add --skip-bad-rows to import the other rows and list the ones "
    "left out.";

// --ask's question for rows that cannot be imported: rows without a part
// number are most often a footer (totals, notes), safe to leave out; other
// faults are worth a look first.
Question BadRowsQuestion(const Tally& tally) {
  constexpr std::size_t kShown = 3;
  bool only_no_part_number = true;
  for (const BadRow& row : tally.bad) only_no_part_number &= row.problem == "PartNumber is empty";
  const std::size_t count = tally.bad.size();
  const std::string rows = std::to_string(count) + (count == 1 ? " row" : " rows");
  Question question;
  std::string where;
  for (std::size_t i = 0; i < count && i < kShown; ++i) {
    where += (i == 0 ? "" : ", ") + tally.bad[i].where;
  }
  if (count > kShown) where += ", ... " + tally.bad.back().where;
  if (only_no_part_number) {
    question.evidence = rows + (count == 1 ? " has" : " have") + " no part number (" + where +
                        (tally.good_after_bad == 0 ? "; at the end of the list, a footer?" : "") +
                        ").";
    question.text = "Leave them out?";
    question.yes_by_default = true;
  } else {
    question.evidence = rows + " cannot be imported:";
    for (std::size_t i = 0; i < count && i < kShown; ++i) {
      question.evidence += "\n  " + tally.bad[i].where + ": " + InPlainWords(tally.bad[i].problem);
    }
    if (count > kShown) question.evidence += "\n  ...";
    question.text = "Leave them out and import the other " + Parts(tally.rows) + "?";
  }
  question.remedies.push_back({"", {"--skip-bad-rows"}});
  return question;
}

// One part as the dry run shows it.
std::string ShownRow(const SourceRow& row, Voice voice) {
  if (voice == Voice::kCommandLine) {
    return row.where + ": PartNumber " + Shown(row.PartNumber()) + ", D2IReference " +
           Shown(row.D2IReference()) + ", ListPrice " +
           (row.ListPrice() ? Shown(row.ListPrice()) : "\"0.00\" (the default)") +
           ", PartDescription " + Shown(row.Description());
  }
  std::string text = *row.PartNumber();
  if (row.D2IReference()) text += " | " + *row.D2IReference();
  text += " | " + row.ListPrice().value_or(std::string(product_db::kDefaultListPrice));
  text += " | " + row.Description().value_or("");
  return text;
}

void PrintSummary(const ImportArguments& args, const PriceListSource& source, Voice voice,
                  const std::vector<std::string>& shown) {
  if (voice == Voice::kCommandLine) {
    std::printf("Rows as they would be stored (the first %zu):\n", shown.size());
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    PrintLeftOut(source);
  } else {
    std::printf("File: %s\n  %s\n", args.source.c_str(), source.DescribePlainly().c_str());
    std::printf("The first parts as they would be stored:\n");
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    const std::vector<std::string> not_parts = source.NotParts();
    if (!not_parts.empty()) std::printf("Left out as headings or notes:\n");
    for (const std::string& row : not_parts) std::printf("  %s\n", row.c_str());
  }
  for (const std::string& note : source.Notes()) std::printf("%s\n", note.c_str());
}

DryRunResult Ended(int status) {
  DryRunResult result;
  result.status = status;
  return result;
}

DryRunResult Asking(Question question) {
  DryRunResult result = Ended(kExitFailure);
  result.question = std::move(question);
  return result;
}

// A refusal as the dry run says it: to a manager, the question an answer
// settles, or the reason in a sentence of its own.
DryRunResult Refused(const SourceError& error, const ImportArguments& args, Voice voice) {
  if (voice == Voice::kManager) {
    if (error.Asks()) return Asking(*error.Asks());
    std::cerr << "The file cannot be imported: " << Sentence(error.what()) << "\n";
  } else {
    std::cerr << "corvanta-import: " << args.source << ": " << Sentence(error.what()) << "\n";
    std::cerr << "The import would refuse this source; nothing was written.\n";
  }
  return Ended(kExitFailure);
}

}  // namespace

void StopRequested() { g_interrupted = 1; }

std::string Parts(long long count) {
  return std::to_string(count) + (count == 1 ? " part" : " parts");
}

DryRunResult DryRun(const ImportArguments& args, Voice voice) {
  constexpr std::size_t kRowsShown = 5;
  const bool asking = voice == Voice::kManager;
  try {
    // What a manager is shown is what a "y" imports: the file's state is
    // kept, from before its reading to after.
    const SourceFileState before = asking ? SourceFileNow(args.source) : SourceFileState{};
    auto source = OpenSource(args.source, args.source_options);
    if (!asking) {
      std::printf("Dry run: nothing is written.\nSource %s: %s\n", args.source.c_str(),
                  source->Description().c_str());
    }
    std::vector<std::string> shown;
    // Nothing is written, so the new list's texts are kept for comparing.
    ChangeWatch changes(true);
    Watch(args, changes);
    const Tally tally = ReadRows(*source, false, [&](const SourceRow& row) {
      changes.Add(row);
      if (shown.size() < kRowsShown) shown.push_back(ShownRow(row, voice));
    });
    if (tally.interrupted) {
      std::cerr << "corvanta-import: interrupted.\n";
      return Ended(kExitInterrupted);
    }
    if (asking && before.regular && !Unchanged(before, SourceFileNow(args.source))) SourceChanged();
    if (asking && !tally.bad.empty() && !args.skip_bad_rows) {
      return Asking(BadRowsQuestion(tally));
    }
    if (asking && tally.rows == 0 && !args.allow_empty) {
      return Asking(Question{
          "The file holds no parts.", "Empty the price list?", {{"", {"--allow-empty"}}}, false});
    }
    if (asking) {
      // All is said once, when no question is left.
      if (const auto wrong = CompareLists(args, changes, true)) {
        return Asking(Question{InPlainWords(*changes.changes.WhyItLooksWrong()),
                               "Replace the price list anyway?",
                               {{"", {"--accept-changes"}}},
                               false});
      }
    }
    PrintSummary(args, *source, voice, shown);
    if (!asking) {
      for (const BadRow& s : tally.bad) {
        std::printf("%s %s: %s\n", args.skip_bad_rows ? "would skip" : "bad row:", s.where.c_str(),
                    s.problem.c_str());
      }
      std::printf("%lld rows would be imported, %s.\n", tally.rows,
                  Counts(tally, args.skip_bad_rows).c_str());
    } else {
      constexpr std::size_t kBadShown = 5;
      for (std::size_t i = 0; i < tally.bad.size() && i < kBadShown; ++i) {
        std::printf("Left out: %s: %s\n", tally.bad[i].where.c_str(),
                    InPlainWords(tally.bad[i].problem).c_str());
      }
      if (tally.bad.size() > kBadShown) {
        std::printf("Left out: %zu rows more\n", tally.bad.size() - kBadShown);
      }
      std::printf("%s.\n", Parts(tally.rows).c_str());
    }
    if (!tally.bad.empty() && !args.skip_bad_rows) {
      std::printf("The import would stop at the first bad row; %s would stay as it is. %s\n",
                  args.target.c_str(), kBadRowAdvice);
      return Ended(kExitFailure);
    }
    if (tally.rows == 0 && !args.allow_empty) {
      std::printf("The import would refuse a source with no rows (--allow-empty to allow it).\n");
      return Ended(kExitFailure);
    }
    if (asking) {
      if (changes.compared) std::printf("%s", changes.changes.Summary().c_str());
    } else if (const auto wrong = CompareLists(args, changes, false)) {
      std::cerr << "corvanta-import: " << args.source << ": " << *wrong << "\n";
      std::printf("The import would refuse this list; %s would stay as it is.\n",
                  args.target.c_str());
      return Ended(kExitFailure);
    }
    if (!asking) {
      std::printf("The import would replace %s, with prices as of %s.\n", args.target.c_str(),
                  args.prices_date.c_str());
    }
    if (const auto backup = AccessBackupName(args.target)) {
      std::printf("%s is an Access database: it would be kept as %s.\n", args.target.c_str(),
                  backup->c_str());
    }
    WriteReport(args, changes);
    DryRunResult done = Ended(0);
    done.rows = tally.rows;
    done.source = before;
    if (args.source_options.header_row == 0) done.header = source->HeaderBelowOtherRows();
    return done;
  } catch (const SourceError& error) {
    return Refused(error, args, voice);
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  if (!asking) std::cerr << "The import would refuse this source; nothing was written.\n";
  return Ended(kExitFailure);
}

namespace {

void CheckStillShown(const ImportArguments& args, const std::optional<SourceFileState>& shown) {
  if (!shown || !shown->regular || Unchanged(*shown, SourceFileNow(args.source))) return;
  throw SourceError(
      "it changed while you were deciding: it is no longer the file shown above. Start the "
      "import again to see what it holds now");
}

}  // namespace

int Import(const ImportArguments& args, Voice voice, const std::optional<SourceFileState>& shown) {
  // What the dry run showed a manager is not said again.
  const bool quiet = voice == Voice::kManager;
  const auto unchanged = [&] {
    std::cerr << "Nothing was imported; " << args.target << " is as it was.\n";
  };
  const auto started = std::chrono::steady_clock::now();
  try {
    CheckStillShown(args, shown);
    auto source = OpenSource(args.source, args.source_options);
    ChangeWatch changes(false);
    Watch(args, changes);
    ProductWriter writer(args.target);
    ImportProgress progress(platform::StandardErrorIsTerminal());
    const Tally tally = ReadRows(*source, !args.skip_bad_rows, [&](const SourceRow& row) {
      changes.Add(row);
      writer.Add(row);
      progress.Update(writer.Rows(), source->Progress());
    });
    progress.Finish();
    if (tally.interrupted) {
      std::cerr << "corvanta-import: interrupted. ";
      unchanged();
      return kExitInterrupted;
    }
    if (!tally.bad.empty() && !args.skip_bad_rows) {
      std::cerr << "corvanta-import: " << args.source << ", " << tally.bad.front().where << ": "
                << tally.bad.front().problem << ".\n"
                << kBadRowAdvice << "\n";
      unchanged();
      return kExitFailure;
    }
    if (!quiet) {
      for (const BadRow& s : tally.bad) {
        std::cerr << "skipped " << s.where << ": " << s.problem << "\n";
      }
    }
    if (writer.Rows() == 0 && !args.allow_empty) {
      std::cerr << "corvanta-import: " << args.source << ": no rows to import"
                << (tally.bad.empty() ? " (it holds only its header)" : " (every row was left out)")
                << ". A good price list is not replaced by an empty one: check the source, "
                   "or add --allow-empty to empty the price list on purpose.\n";
      unchanged();
      return kExitFailure;
    }
    // Read as it was shown: its reading checked it did not change meanwhile.
    CheckStillShown(args, shown);
    // The new list is indexed while it is compared with the old one.
    writer.EndRows();
    if (const auto wrong =
            CompareLists(args, changes, quiet, [&](const std::vector<std::uint32_t>& positions) {
              return ReadParts(writer.WrittenRows(), std::string(product_db::kProductTable),
                               positions, {}, static_cast<std::size_t>(writer.Rows()));
            })) {
      std::cerr << "corvanta-import: " << args.source << ": " << *wrong << "\n";
      unchanged();
      return kExitFailure;
    }
    writer.SetPricesDate(args.prices_date);
    progress.Indexing(writer.Rows());
    const std::optional<std::string> kept = KeepAccessList(args.target);
    writer.Commit();
    progress.Finish();
    if (!quiet) PrintLeftOut(*source);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (quiet) {
      std::printf("Imported %s into %s in %.1f s; prices as of %s.\n", Parts(writer.Rows()).c_str(),
                  args.target.c_str(), seconds, args.prices_date.c_str());
    } else {
      std::printf("Imported %lld rows (%s) into %s in %.1f s; prices as of %s.\n", writer.Rows(),
                  Counts(tally, true).c_str(), args.target.c_str(), seconds,
                  args.prices_date.c_str());
    }
    if (kept) std::printf("The Access database it replaced is kept as %s.\n", kept->c_str());
    WriteReport(args, changes);
    return 0;
  } catch (const SourceError& error) {
    std::cerr << "corvanta-import: " << args.source << ": " << Sentence(error.what()) << "\n";
  } catch (const toolkit::RuntimeError& error) {
    std::cerr << "corvanta-import: " << args.target << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  unchanged();
  return kExitFailure;
}

}  // namespace price_list
