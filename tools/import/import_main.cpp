// corvanta-import SOURCE [--into PATH] [--skip-bad-rows] [--allow-empty]
//                 [--encoding NAME] [--delimiter C] [--column OURS=THEIRS ...]
//                 [--sheet NAME] [--as-of YYYY-MM-DD] [--dry-run]
//
// Puts a price list into the program's Products.mdb: a CSV or TSV file with
// a header row, a spreadsheet's sheet, or table Product of an Access file. The old file is replaced
// only when every row went in, and never by an empty list unless asked to.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "product_db/product_schema.h"
#include "product_db/text_fold.h"
#include "toolkit/runtime_error.h"
#include "tools/import/import_progress.h"
#include "tools/import/price_list_source.h"
#include "tools/import/product_writer.h"

namespace {

// Written only by OnInterrupt and read by main's import loop; volatile sig_atomic_t gives that
// write and read defined results. Because the handler only sets this flag, the loop stops between
// rows and returns normally, so the writer's destructor deletes its temporary file and the target
// stays as it was.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int /*signal*/) { g_interrupted = 1; }

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// 128 plus SIGINT's number, the shell's usual status for Ctrl-C; main also returns it after
// SIGTERM or SIGHUP.
constexpr int kExitInterrupted = 130;

// Returns kExitUsage so every parsing error can end main with `return Usage(...)`; --help passes
// nullptr and returns 0 itself.
int Usage(const char* message) {
  if (message != nullptr) std::cerr << "corvanta-import: " << message << "\n";
  std::cerr << "usage: corvanta-import SOURCE [--into PATH] [--skip-bad-rows] [--allow-empty]\n"
               "                       [--encoding NAME] [--delimiter C] [--column OURS=THEIRS]\n"
               "                       [--sheet NAME] [--as-of YYYY-MM-DD] [--dry-run]\n"
               "  SOURCE          a .csv or .tsv file with a header row naming the columns\n"
               "                  PartNumber, D2IReference, ListPrice, PartDescription\n"
               "                  (UTF-8, UTF-16 with a byte-order mark, or Windows-1252;\n"
               "                  comma, semicolon, tab or | between fields); a spreadsheet\n"
               "                  (.xlsx, .ods, .fods, .xls) whose first row with a value\n"
               "                  names the columns; or an Access .mdb/.accdb file with\n"
               "                  table Product; - reads CSV from standard input\n"
               "  --into PATH     the price list to write (default: Products.mdb beside\n"
               "                  corvanta-search)\n"
               "  --skip-bad-rows import the other rows and list the ones left out\n"
               "  --allow-empty   replace the price list even when the source has no rows\n"
               "  --dry-run       read the whole source and say what an import would do,\n"
               "                  writing nothing\n"
               "  --encoding NAME the text's encoding: utf-8, utf-16, windows-1252,\n"
               "                  iso-8859-1 or another name iconv knows\n"
               "  --delimiter C   the character between fields (tab for a tab)\n"
               "  --sheet NAME    the spreadsheet's sheet to read (default: the one named\n"
               "                  Product, else the first)\n"
               "  --as-of DATE    the date the prices are valid from, shown in the window's\n"
               "                  note (default: the source file's date)\n"
               "  --column OURS=THEIRS  the source's column for one of ours, e.g.\n"
               "                  --column PartNumber=\"Supplier Ref\" (repeatable); without\n"
               "                  it, names like Part No, SKU, Price, Unit Price, Desc are known\n"
               "Blanks around part numbers and prices are removed.\n";
  return kExitUsage;
}

// Follows the /proc/self/exe link, which on Linux names the running executable, and uses its
// folder: /opt/app/bin/tool gives /opt/app/bin/Products.mdb. If the link cannot be read, the
// current folder is used.
std::string DefaultTarget() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ((ec ? std::filesystem::path(".") : self.parent_path()) / "Products.mdb").string();
}

// The date the prices are valid from when none is named: the day the source
// file was last changed, or today for a pipe.
std::string DefaultPricesDate(const std::string& source_path) {
  struct stat file {};
  std::time_t when = std::time(nullptr);
  // Only a regular file's modification time counts; "-", a missing path, a pipe or a device keeps
  // the current time.
  if (source_path != "-" && ::stat(source_path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
    when = file.st_mtime;
  }
  std::tm local{};
  // The local calendar day, so a file changed late in the evening keeps the date the user saw
  // rather than the UTC one.
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Keeps an empty field, shown as "", apart from a value that is absent.
std::string Shown(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string("(no value)");
}

// Reads the whole source through every rule an import applies and says what
// the import would do, writing nothing anywhere. Exit status as the import's.
int DryRun(const std::string& source_path, const std::string& target,
           const price_list::TextOptions& options, const std::string& prices_date,
           bool skip_bad_rows, bool allow_empty) {
  constexpr std::size_t kRowsShown = 5;
  try {
    auto source = price_list::OpenSource(source_path, options);
    std::printf("Dry run: nothing is written.\nSource %s: %s\n", source_path.c_str(),
                source->Description().c_str());
    price_list::SourceRow row;
    long long rows = 0;
    long long trimmed = 0;
    std::vector<std::string> bad;
    std::vector<std::string> shown;
    while (source->Next(row)) {
      trimmed += price_list::TrimBlanks(row);
      // Bad rows are gathered rather than ending the loop, so a dry run lists all of them even
      // without --skip-bad-rows.
      if (const auto problem = price_list::RowProblem(row)) {
        bad.push_back(row.where + ": " + *problem);
        continue;
      }
      ++rows;
      if (shown.size() < kRowsShown) {
        // A row without a price is shown as 0.00, the value the column's default gives when the
        // writer leaves ListPrice out.
        shown.push_back(row.where + ": PartNumber " + Shown(row.part_number) + ", D2IReference " +
                        Shown(row.d2i_reference) + ", ListPrice " +
                        (row.list_price ? Shown(row.list_price) : "\"0.00\" (the default)") +
                        ", PartDescription " + Shown(row.description));
      }
    }
    std::printf("Rows as they would be stored (the first %zu):\n", shown.size());
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    for (const std::string& s : bad)
      std::printf("%s %s\n", skip_bad_rows ? "would skip" : "bad row:", s.c_str());
    std::printf("%lld rows would be imported, %zu %s, %lld values trimmed of blanks.\n", rows,
                bad.size(), skip_bad_rows ? "skipped" : "bad", trimmed);
    // The same checks in the same order as main: bad rows first, then emptiness.
    if (!bad.empty() && !skip_bad_rows) {
      std::printf("The import would stop at the first bad row; %s would stay as it is.\n",
                  target.c_str());
      return kExitFailure;
    }
    if (rows == 0 && !allow_empty) {
      std::printf("The import would refuse a source with no rows (--allow-empty to allow it).\n");
      return kExitFailure;
    }
    std::printf("The import would replace %s, with prices as of %s.\n", target.c_str(),
                prices_date.c_str());
    return 0;
  } catch (const price_list::SourceError& error) {
    std::cerr << "corvanta-import: " << source_path << ": " << error.what() << ".\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  std::cerr << "The import would refuse this source; nothing was written.\n";
  return kExitFailure;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string source_path;
  std::string target;
  bool skip_bad_rows = false;
  bool allow_empty = false;
  bool dry_run = false;
  price_list::TextOptions text_options;
  std::string prices_date;
  // Options taking a value advance i past it and fail when it is missing; a repeated option
  // overrides the earlier one, except --column, which accumulates.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--into") {
      if (++i >= argc) return Usage("--into needs a path");
      target = argv[i];
    } else if (arg == "--skip-bad-rows") {
      skip_bad_rows = true;
    } else if (arg == "--allow-empty") {
      allow_empty = true;
    } else if (arg == "--dry-run") {
      dry_run = true;
    } else if (arg == "--encoding") {
      if (++i >= argc) return Usage("--encoding needs a name");
      text_options.encoding = argv[i];
    } else if (arg == "--column") {
      if (++i >= argc) return Usage("--column needs OURS=THEIRS");
      const std::string choice = argv[i];
      // OURS is the text before the first '=': "ListPrice=Unit Cost" gives "ListPrice", matched
      // ignoring ASCII case, and the source column "Unit Cost". Without '=', substr takes the
      // whole argument, so the npos test below is what refuses it.
      const std::size_t equals = choice.find('=');
      const std::string ours = choice.substr(0, equals);
      const auto column =
          std::find_if(product_db::kProductColumns.begin(), product_db::kProductColumns.end(),
                       [&](const product_db::ProductColumn& c) {
                         return product_db::EqualsIgnoringAsciiCase(c.name, ours);
                       });
      if (equals == std::string::npos || column == product_db::kProductColumns.end()) {
        return Usage(
            "--column takes OURS=THEIRS, OURS one of PartNumber, D2IReference, "
            "ListPrice, PartDescription");
      }
      text_options.columns.emplace_back(
          static_cast<std::size_t>(column - product_db::kProductColumns.begin()),
          choice.substr(equals + 1));
    } else if (arg == "--as-of") {
      // ++i runs first, so a missing date and a malformed one end in the same message.
      if (++i >= argc || !product_db::IsIsoDate(argv[i])) {
        return Usage("--as-of takes a date as YYYY-MM-DD, e.g. --as-of 2026-05-04");
      }
      prices_date = argv[i];
    } else if (arg == "--sheet") {
      if (++i >= argc) return Usage("--sheet needs a sheet's name");
      text_options.sheet = argv[i];
    } else if (arg == "--delimiter") {
      if (++i >= argc) return Usage("--delimiter needs a character");
      const std::string delimiter = argv[i];
      // The word tab or a backslash followed by t stands for a tab, which is awkward to type in a
      // shell. A double quote or a line end is refused because CSV already uses these for quoting
      // and for ending a record.
      if (delimiter == "tab" || delimiter == "\\t") {
        text_options.delimiter = '\t';
      } else if (delimiter.size() == 1 && delimiter != "\"" && delimiter != "\n" &&
                 delimiter != "\r") {
        text_options.delimiter = delimiter[0];
      } else {
        return Usage("--delimiter takes one character (or tab)");
      }
    } else if (arg == "-h" || arg == "--help") {
      Usage(nullptr);
      return 0;
    } else if (arg.starts_with("--")) {
      return Usage(("unknown option " + arg).c_str());
    } else if (source_path.empty()) {
      source_path = arg;
    } else {
      return Usage("only one SOURCE");
    }
  }
  // Defaults are filled only after every argument is read, since --into and --as-of may follow
  // SOURCE.
  if (source_path.empty()) return Usage("no SOURCE given");
  if (target.empty()) target = DefaultTarget();
  if (prices_date.empty()) prices_date = DefaultPricesDate(source_path);

  // From here these three signals only set g_interrupted, so the import can unwind; the zeroed
  // struct gives an empty mask and no flags.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  const auto unchanged = [&] {
    std::cerr << "Nothing was imported; " << target << " is as it was.\n";
  };
  // Returns before any ProductWriter exists, so a dry run creates no temporary file.
  if (dry_run) {
    return DryRun(source_path, target, text_options, prices_date, skip_bad_rows, allow_empty);
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> skipped;
  try {
    auto source = price_list::OpenSource(source_path, text_options);
    // Made after the source opens, so an unreadable source leaves nothing behind; rows go to a
    // temporary file that only Commit renames onto the target.
    price_list::ProductWriter writer(target);
    price_list::ImportProgress progress(isatty(STDERR_FILENO) != 0);
    price_list::SourceRow row;
    long long trimmed = 0;
    while (source->Next(row)) {
      // Returning from inside the try destroys the writer, which deletes its uncommitted file.
      if (g_interrupted != 0) {
        progress.Finish();
        std::cerr << "corvanta-import: interrupted. ";
        unchanged();
        return kExitInterrupted;
      }
      trimmed += price_list::TrimBlanks(row);
      if (const auto problem = price_list::RowProblem(row)) {
        if (!skip_bad_rows) {
          progress.Finish();
          std::cerr << "corvanta-import: " << source_path << ", " << row.where << ": " << *problem
                    << ".\n";
          unchanged();
          return kExitFailure;
        }
        skipped.push_back(row.where + ": " + *problem);
        continue;
      }
      writer.Add(row);
      // The fraction is below 0 when the source does not say how long it is.
      progress.Update(writer.Rows(), source->Progress());
    }
    // Checked again, so a signal during the last read still stops the commit.
    if (g_interrupted != 0) {
      progress.Finish();
      std::cerr << "corvanta-import: interrupted. ";
      unchanged();
      return kExitInterrupted;
    }
    // No rows means a source holding only its header, or one whose every row was skipped; which
    // one is told by whether anything was skipped.
    if (writer.Rows() == 0 && !allow_empty) {
      progress.Finish();
      for (const std::string& s : skipped) std::cerr << "skipped " << s << "\n";
      std::cerr << "corvanta-import: " << source_path << ": no rows to import"
                << (skipped.empty() ? " (it holds only its header)" : " (every row was left out)")
                << ". A good price list is not replaced by an empty one: check the source, "
                   "or add --allow-empty to empty the price list on purpose.\n";
      unchanged();
      return kExitFailure;
    }
    // The date goes into the temporary file, so the list and its date reach the target together in
    // one rename.
    writer.SetPricesDate(prices_date);
    writer.Commit();
    progress.Finish();
    for (const std::string& s : skipped) std::cerr << "skipped " << s << "\n";
    const std::vector<std::string> ignored = source->IgnoredColumns();
    if (!ignored.empty()) {
      std::string names;
      for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
      std::printf("Columns not imported (none of ours): %s\n", names.c_str());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "Imported %lld rows (%zu skipped, %lld values trimmed of blanks) into %s in %.1f s; "
        "prices as of %s.\n",
        writer.Rows(), skipped.size(), trimmed, target.c_str(), seconds, prices_date.c_str());
    return 0;
  } catch (const price_list::SourceError& error) {
    std::cerr << "corvanta-import: " << source_path << ": " << error.what() << ".\n";
  } catch (const toolkit::RuntimeError& error) {
    std::cerr << "corvanta-import: " << target << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  unchanged();
  return kExitFailure;
}
