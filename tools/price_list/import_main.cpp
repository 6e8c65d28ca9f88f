// corvanta-import SOURCE [--into PATH] [options]
//
// Puts a price list into the program's Products.mdb: a CSV or TSV file, a
// spreadsheet's sheet, or table Product of an Access file. The old file is
// replaced only when every row went in, and never by an empty list unless
// asked to.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "toolkit/runtime_error.h"
#include "tools/price_list/import_arguments.h"
#include "tools/price_list/import_platform.h"
#include "tools/price_list/import_progress.h"
#include "tools/price_list/list_changes.h"
#include "tools/price_list/price_list_source.h"
#include "tools/price_list/product_writer.h"
#include "tools/price_list/reader_process.h"
#include "tools/price_list/row_rules.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt() { g_interrupted = 1; }

constexpr int kExitFailure = 1;
constexpr int kExitInterrupted = 130;

std::string Shown(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string("(no value)");
}

// What reading a source through the row rules found.
struct Tally {
  long long rows = 0;            // good rows
  long long trimmed = 0;         // values trimmed of blanks
  long long joined = 0;          // values whose line breaks became blanks
  std::vector<std::string> bad;  // "line 7: PartNumber is empty"
  bool interrupted = false;
};

// Reads every row of `source` through the row rules, handing each good one
// to `take`; with `stop_at_bad` the reading ends at the first bad row.
Tally ReadRows(price_list::PriceListSource& source, bool stop_at_bad,
               const std::function<void(const price_list::SourceRow&)>& take) {
  Tally tally;
  price_list::SourceRow row;
  while (source.Next(row)) {
    if (g_interrupted != 0) break;
    tally.joined += price_list::JoinLines(row);
    tally.trimmed += price_list::TrimBlanks(row);
    if (const auto problem = price_list::RowProblem(row)) {
      tally.bad.push_back(row.where + ": " + *problem);
      if (stop_at_bad) return tally;
      continue;
    }
    ++tally.rows;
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
void PrintLeftOut(const price_list::PriceListSource& source) {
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
  std::future<std::optional<price_list::CurrentList>> old;
  price_list::ListChanges changes;
  bool compared = false;

  void Add(const price_list::SourceRow& row) {
    if (active) changes.Add(row);
  }
};

void Watch(const price_list::ImportArguments& args, ChangeWatch& watch) {
  // Without a list to replace (a first import) the new one is not kept for
  // comparing either.
  watch.active = !args.allow_empty && product_db::platform::RegularFileSize(args.target) != 0;
  if (watch.active) {
    watch.old = std::async(std::launch::async, price_list::ReadCurrentList, args.target);
  }
}

// Prints the change, or says why the import refuses (the guard). False when
// the import must not go on. `new_texts` reads the new list's texts where the
// import wrote them (a dry run keeps them).
bool ReportChanges(const price_list::ImportArguments& args, ChangeWatch& watch,
                   const price_list::TextsAt& new_texts = {}) {
  if (!watch.active) return true;
  std::optional<price_list::CurrentList> old = watch.old.get();
  if (!old) return true;  // a first import: nothing to compare with
  watch.changes.Compare(std::move(*old), new_texts);
  watch.compared = true;
  std::printf("%s", watch.changes.Summary().c_str());
  if (!args.accept_changes) {
    if (const auto wrong = watch.changes.LooksWrong()) {
      std::cerr << "corvanta-import: " << args.source << ": " << *wrong << "\n";
      return false;
    }
  }
  return true;
}

void WriteReport(const price_list::ImportArguments& args, const ChangeWatch& watch) {
  if (args.report.empty()) return;
  if (watch.compared) {
    watch.changes.WriteReport(args.report);
  } else {
    price_list::ListChanges().WriteReport(args.report);
  }
  std::printf("The differences are in %s.\n", args.report.c_str());
}

constexpr const char* kBadRowAdvice =
    "Correct it in the source, or add --skip-bad-rows to import the other rows and list the ones "
    "left out.";

// Reads the whole source through every rule an import applies and says what
// the import would do, writing nothing anywhere. Exit status as the import's.
// `rows` (when given) is told how many rows would be imported.
int DryRun(const price_list::ImportArguments& args, long long* rows = nullptr) {
  constexpr std::size_t kRowsShown = 5;
  try {
    auto source = price_list::OpenSource(args.source, args.source_options);
    std::printf("Dry run: nothing is written.\nSource %s: %s\n", args.source.c_str(),
                source->Description().c_str());
    std::vector<std::string> shown;
    // Nothing is written, so the new list's texts are kept for comparing.
    ChangeWatch changes(true);
    Watch(args, changes);
    const Tally tally = ReadRows(*source, false, [&](const price_list::SourceRow& row) {
      changes.Add(row);
      if (shown.size() >= kRowsShown) return;
      shown.push_back(row.where + ": PartNumber " + Shown(row.PartNumber()) + ", D2IReference " +
                      Shown(row.D2IReference()) + ", ListPrice " +
                      (row.ListPrice() ? Shown(row.ListPrice()) : "\"0.00\" (the default)") +
                      ", PartDescription " + Shown(row.Description()));
    });
    if (tally.interrupted) {
      std::cerr << "corvanta-import: interrupted.\n";
      return kExitInterrupted;
    }
    std::printf("Rows as they would be stored (the first %zu):\n", shown.size());
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    PrintLeftOut(*source);
    for (const std::string& note : source->Notes()) std::printf("%s\n", note.c_str());
    for (const std::string& s : tally.bad)
      std::printf("%s %s\n", args.skip_bad_rows ? "would skip" : "bad row:", s.c_str());
    std::printf("%lld rows would be imported, %s.\n", tally.rows,
                Counts(tally, args.skip_bad_rows).c_str());
    if (!tally.bad.empty() && !args.skip_bad_rows) {
      std::printf("The import would stop at the first bad row; %s would stay as it is. %s\n",
                  args.target.c_str(), kBadRowAdvice);
      return kExitFailure;
    }
    if (tally.rows == 0 && !args.allow_empty) {
      std::printf("The import would refuse a source with no rows (--allow-empty to allow it).\n");
      return kExitFailure;
    }
    if (!ReportChanges(args, changes)) {
      std::printf("The import would refuse this list; %s would stay as it is.\n",
                  args.target.c_str());
      return kExitFailure;
    }
    std::printf("The import would replace %s, with prices as of %s.\n", args.target.c_str(),
                args.prices_date.c_str());
    WriteReport(args, changes);
    if (rows != nullptr) *rows = tally.rows;
    return 0;
  } catch (const price_list::SourceError& error) {
    std::cerr << "corvanta-import: " << args.source << ": " << error.what() << ".\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  std::cerr << "The import would refuse this source; nothing was written.\n";
  return kExitFailure;
}

int Import(const price_list::ImportArguments& args) {
  const auto unchanged = [&] {
    std::cerr << "Nothing was imported; " << args.target << " is as it was.\n";
  };
  const auto started = std::chrono::steady_clock::now();
  try {
    auto source = price_list::OpenSource(args.source, args.source_options);
    ChangeWatch changes(false);
    Watch(args, changes);
    price_list::ProductWriter writer(args.target);
    price_list::ImportProgress progress(price_list::platform::StandardErrorIsTerminal());
    const Tally tally =
        ReadRows(*source, !args.skip_bad_rows, [&](const price_list::SourceRow& row) {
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
      std::cerr << "corvanta-import: " << args.source << ", " << tally.bad.front() << ".\n"
                << kBadRowAdvice << "\n";
      unchanged();
      return kExitFailure;
    }
    for (const std::string& s : tally.bad) std::cerr << "skipped " << s << "\n";
    if (writer.Rows() == 0 && !args.allow_empty) {
      std::cerr << "corvanta-import: " << args.source << ": no rows to import"
                << (tally.bad.empty() ? " (it holds only its header)" : " (every row was left out)")
                << ". A good price list is not replaced by an empty one: check the source, "
                   "or add --allow-empty to empty the price list on purpose.\n";
      unchanged();
      return kExitFailure;
    }
    // The new list is indexed while it is compared with the old one.
    writer.EndRows();
    if (!ReportChanges(args, changes, [&](const std::vector<std::uint32_t>& positions) {
          return price_list::ReadParts(writer.WrittenRows(), std::string(product_db::kProductTable),
                                       positions, {}, static_cast<std::size_t>(writer.Rows()));
        })) {
      unchanged();
      return kExitFailure;
    }
    writer.SetPricesDate(args.prices_date);
    progress.Indexing(writer.Rows());
    writer.Commit();
    progress.Finish();
    PrintLeftOut(*source);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("Imported %lld rows (%s) into %s in %.1f s; prices as of %s.\n", writer.Rows(),
                Counts(tally, true).c_str(), args.target.c_str(), seconds,
                args.prices_date.c_str());
    WriteReport(args, changes);
    return 0;
  } catch (const price_list::SourceError& error) {
    std::cerr << "corvanta-import: " << args.source << ": " << error.what() << ".\n";
  } catch (const toolkit::RuntimeError& error) {
    std::cerr << "corvanta-import: " << args.target << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  unchanged();
  return kExitFailure;
}

#if defined(_WIN32)
void WaitBeforeClosing() {
  std::printf("\nPress a key to close this window.\n");
  std::fflush(stdout);
  price_list::platform::WaitForKey();
}

// A file dropped on the program, or on the Start menu's "Import a price
// list": the dry run's summary, a question, the import on "y", and the
// console kept open until a key is pressed, whatever happened.
int AskThenImport(const price_list::ImportArguments& args) {
  long long rows = 0;
  int status = DryRun(args, &rows);
  if (status == 0) {
    std::printf("\nImport these %lld parts into %s? [y/N] ", rows, args.target.c_str());
    std::fflush(stdout);
    const std::string answer = price_list::platform::ReadAnswer();
    if (answer == "y" || answer == "Y" || answer == "yes") {
      status = Import(args);
    } else {
      std::printf("Nothing was imported; %s is as it was.\n", args.target.c_str());
      status = kExitFailure;
    }
  }
  WaitBeforeClosing();
  return status;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments = price_list::platform::Utf8Arguments(argc, argv);
#if defined(_WIN32)
  if (arguments.size() > 1 && arguments[1] == price_list::kReaderChildArgument) {
    return price_list::RunReaderChild({arguments.begin() + 2, arguments.end()});
  }
  price_list::SetImportArguments({arguments.begin() + 1, arguments.end()});
#endif
  std::vector<char*> utf8_argv;
  utf8_argv.reserve(arguments.size());
  for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
  price_list::ImportArguments args;
  const std::optional<int> done =
      price_list::ParseImportArguments(static_cast<int>(utf8_argv.size()), utf8_argv.data(), args);
#if defined(_WIN32)
  // Started in a console of its own (a file dropped on it, a double click):
  // nobody reads a console that closes as soon as the import ends.
  const bool own_console = price_list::platform::ConsoleOfItsOwn();
  if (done) {
    if (own_console) WaitBeforeClosing();
    return *done;
  }
  price_list::platform::OnInterrupt(OnInterrupt);
  if ((args.ask || own_console) && !args.dry_run) return AskThenImport(args);
#else
  if (done) return *done;
  price_list::platform::OnInterrupt(OnInterrupt);
#endif
  return args.dry_run ? DryRun(args) : Import(args);
}
