/*
 * Runs the import itself. It checks that the source is still the file a dry run showed, reads it
 * through the row rules into a ProductWriter, and gathers the difference from the old list, which
 * is read on a thread of its own. It then either refuses or commits. Every refusal (interrupt, bad
 * row, empty source, the change guard, or any exception) prints one message and then "Nothing was
 * imported", leaving the target as it was. Only after every check passes are the prices date set,
 * an Access target kept aside and the writer committed.
 */
#include "price_import/cli/import_run.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

#include "base/runtime_error.h"
#include "price_import/cli/import_platform.h"
#include "price_import/cli/import_progress.h"
#include "price_import/cli/open_source.h"
#include "price_import/cli/run_steps.h"
#include "price_import/writer/access_backup.h"
#include "price_import/writer/product_writer.h"
#include "product_db/product_schema.h"

namespace price_list {

namespace {

// Does nothing without a dry run's state, or when that state was not a regular file; otherwise
// what was shown is compared with what the file is now. Import calls this twice, before opening
// the source and again after reading it.
void CheckStillShown(const ImportArguments& args, const std::optional<SourceFileState>& shown) {
  if (!shown || !shown->regular || Unchanged(*shown, SourceFileNow(args.source))) return;
  throw SourceError(
      "it changed while you were deciding: it is no longer the file shown above. Start the "
      "import again to see what it holds now");
}

// The rows read, refused where the import must not go on: interrupted, a
// bad row not to be skipped, or nothing to import. Its exit status, said.
std::optional<int> RowsRefused(const ImportArguments& args, const Tally& tally, long long rows,
                               bool quiet) {
  // Checked first: ReadRows broke off at the interrupt, so the other counts are partial. The
  // message ends in ". " so the caller's "Nothing was imported" finishes the line.
  if (tally.interrupted) {
    std::cerr << "corvanta-import: interrupted. ";
    return kExitInterrupted;
  }
  // Without --skip-bad-rows ReadRows stopped at the first bad row, so the front entry is the only
  // one and is named with its place.
  if (!tally.bad.empty() && !args.skip_bad_rows) {
    std::cerr << "corvanta-import: " << args.source << ", " << tally.bad.front().where << ": "
              << tally.bad.front().problem << ".\n"
              << kBadRowAdvice << "\n";
    return kExitFailure;
  }
  // A manager's dry run has already listed these, so the quiet voice skips them.
  if (!quiet) {
    for (const BadRow& s : tally.bad) {
      std::cerr << "skipped " << s.where << ": " << s.problem << "\n";
    }
  }
  // Zero good rows are refused unless --allow-empty; the parenthesis tells a header-only source
  // (no bad rows) from one whose every row was skipped.
  if (rows == 0 && !args.allow_empty) {
    std::cerr << "corvanta-import: " << args.source << ": no rows to import"
              << (tally.bad.empty() ? " (it holds only its header)" : " (every row was left out)")
              << ". A good price list is not replaced by an empty one: check the source, "
                 "or add --allow-empty to empty the price list on purpose.\n";
    return kExitFailure;
  }
  return std::nullopt;
}

// The quiet line gives only the part count; the other also gives the skipped, trimmed and joined
// counts.
void SayImported(const ImportArguments& args, const Tally& tally, long long rows, bool quiet,
                 std::chrono::steady_clock::time_point started) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (quiet) {
    std::printf("Imported %s into %s in %.1f s; prices as of %s.\n", Parts(rows).c_str(),
                args.target.c_str(), seconds, args.prices_date.c_str());
  } else {
    std::printf("Imported %lld rows (%s) into %s in %.1f s; prices as of %s.\n", rows,
                Counts(tally, true).c_str(), args.target.c_str(), seconds,
                args.prices_date.c_str());
  }
}

}  // namespace

int Import(const ImportArguments& args, Voice voice, const std::optional<SourceFileState>& shown) {
  // What the dry run showed a manager is not said again.
  const bool quiet = voice == Voice::kManager;
  // Every refusal path prints its own message first, then this line.
  const auto unchanged = [&] {
    std::cerr << "Nothing was imported; " << args.target << " is as it was.\n";
  };
  const auto started = std::chrono::steady_clock::now();
  try {
    CheckStillShown(args, shown);
    auto source = OpenSource(args.source, args.source_options);
    // False: the writer keeps the new texts, and the comparison reads them back through the lambda
    // given to CompareLists.
    ChangeWatch changes(false);
    Watch(args, changes);
    ProductWriter writer(args.target);
    ImportProgress progress(platform::StandardErrorIsTerminal());
    // Each good row goes to both the change watch and the writer; the progress redraw is throttled
    // inside ImportProgress.
    const Tally tally = ReadRows(*source, !args.skip_bad_rows, [&](const SourceRow& row) {
      changes.Add(row);
      writer.Add(row);
      progress.Update(writer.Rows(), source->Progress());
    });
    // The bar is cleared before any refusal message, so that message starts on a clear line.
    progress.Finish();
    if (const auto status = RowsRefused(args, tally, writer.Rows(), quiet)) {
      unchanged();
      return *status;
    }
    // Read as it was shown: its reading checked it did not change meanwhile.
    CheckStillShown(args, shown);
    // The new list is indexed while it is compared with the old one.
    writer.EndRows();
    if (const auto wrong =
            CompareLists(args, changes, quiet, [&](const std::vector<std::uint32_t>& positions) {
              // Reads the new texts at the given positions from the rows the writer has written.
              return ReadParts(writer.WrittenRows(), std::string(product_db::kProductTable),
                               positions, {}, static_cast<std::size_t>(writer.Rows()));
            })) {
      std::cerr << "corvanta-import: " << args.source << ": " << *wrong << "\n";
      unchanged();
      return kExitFailure;
    }
    // The prices date and the Access backup come before Commit, so the commit is the last step
    // that changes the target.
    writer.SetPricesDate(args.prices_date);
    progress.Indexing(writer.Rows());
    // Holds a name only when the target being replaced was an Access database, which is then
    // reported as kept.
    const std::optional<std::string> kept = KeepAccessList(args.target);
    writer.Commit();
    progress.Finish();
    if (!quiet) PrintLeftOut(*source);
    SayImported(args, tally, writer.Rows(), quiet, started);
    if (kept) std::printf("The Access database it replaced is kept as %s.\n", kept->c_str());
    WriteReport(args, changes);
    return 0;
  } catch (const SourceError& error) {
    std::cerr << "corvanta-import: " << args.source << ": " << Sentence(error.what()) << "\n";
  } catch (const base::RuntimeError& error) {
    std::cerr << "corvanta-import: " << args.target << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  unchanged();
  return kExitFailure;
}

}  // namespace price_list
