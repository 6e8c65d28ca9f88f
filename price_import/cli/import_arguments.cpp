/*
 * Turns corvanta-import's command line into ImportArguments. ParseImportArguments walks the
 * arguments once: it hands the seven options that describe the source's layout to SourceOption,
 * handles the rest itself, and takes the first argument that is not an option as the source. Any
 * usage error prints its message and the usage text, then ends the command with status 2. Once
 * every argument is read, Completed checks which options may go together and fills in the default
 * target and prices date. OptionTakesValue reads the same option names, so a caller can skip an
 * option's value when it looks for the source.
 */
#include "price_import/cli/import_arguments.h"

#include <algorithm>
#include <iostream>

#include "base/utf8_path.h"
#include "price_import/cli/import_platform.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// The status every Usage call returns, kept apart from 0, which --help and --version return.
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: corvanta-import SOURCE [--into PATH] [--dry-run] [--skip-bad-rows] [--allow-empty]\n"
    "                       [--sheet NAME] [--header-row N] [--column OURS=THEIRS]\n"
    "                       [--without ListPrice|PartDescription] [--encoding NAME]\n"
    "                       [--delimiter C] [--decimal . or ,] [--as-of YYYY-MM-DD]\n"
    "                       [--report FILE.csv]"
    " [--accept-changes] [--ask]\n"
    "  SOURCE          a price list with a header row naming its columns: a .csv or\n"
    "                  .tsv text (UTF-8, UTF-16 with a byte-order mark, or\n"
    "                  Windows-1252; comma, semicolon, tab or | between fields); a\n"
    "                  spreadsheet (.xlsx, .ods, .fods, .xls); or an Access\n"
    "                  .mdb/.accdb file with table Product; - reads CSV from\n"
    "                  standard input\n"
    "  --into PATH     the price list to write (default: Products.mdb beside\n"
    "                  corvanta-search)\n"
    "  --dry-run       read the whole source and say what an import would do,\n"
    "                  writing nothing\n"
    "  --skip-bad-rows import the other rows and list the ones left out\n"
    "  --allow-empty   replace the price list even when the source has no rows\n"
    "  --sheet NAME    the spreadsheet's sheet to read (default: the one named\n"
    "                  Product, else the first whose header names a part number)\n"
    "  --header-row N  the line or row that names the columns (default: the\n"
    "                  first of the first 30 that names a part-number column)\n"
    "  --column OURS=THEIRS  the source's column for one of ours, e.g.\n"
    "                  --column PartNumber=\"Supplier Ref\", or by its letter,\n"
    "                  --column PartNumber=@C (repeatable); without it,\n"
    "                  the usual names in English, German, French, Spanish, Italian\n"
    "                  and Dutch are known (Part No, SKU, Art.-Nr., Price, Preis,\n"
    "                  Prix unitaire HT, Description, Bezeichnung, ...)\n"
    "  --without COL   the source has no ListPrice (every part at 0.00) or no\n"
    "                  PartDescription column, and that is right\n"
    "  --encoding NAME the text's encoding: utf-8, utf-16, windows-1252,\n"
    "                  iso-8859-1 or another name iconv knows\n"
    "  --delimiter C   the character between fields (tab for a tab)\n"
    "  --decimal C     the decimal separator of a text's prices, . or , (default:\n"
    "                  the one its prices show; 1.231,92 is stored as 1231.92)\n"
    "  --as-of DATE    the date the prices are valid from, shown in the window's\n"
    "                  note (default: the source file's date)\n"
    "  --report FILE.csv  write every difference with the list replaced (part\n"
    "                  number, what changed, old and new value) when the import,\n"
    "                  or the dry run, succeeds\n"
    "  --accept-changes  import a list that looks like a mistake next to the one\n"
    "                  it replaces (more than half of the parts removed, or more\n"
    "                  than a tenth of the prices at 0.00 or ten times off)\n"
    "  --ask           say what the import would do in plain words, ask what the\n"
    "                  options would say (the encoding, the columns, the sheet,\n"
    "                  rows to leave out, a change that looks wrong) and import\n"
    "                  only on \"y\"; without SOURCE, a file is chosen in the\n"
    "                  system's Open dialog (Windows)\n"
    "  --help, --version\n"
    "Blanks around part numbers and prices are removed; line breaks inside a\n"
    "value become one blank; headings and notes in the part-number column (a\n"
    "row with nothing else) are left out and listed.\n";

// The message comes first, then the whole usage text, both on standard error; callers return this
// status unchanged as the command's exit status.
int Usage(const std::string& message) {
  std::cerr << "corvanta-import: " << message << "\n" << kUsage;
  return kExitUsage;
}

// The product database's price list file name, joined to the folder of the running program; used
// only when --into is absent.
std::string DefaultTarget() {
  return base::Utf8String(base::Utf8Path(platform::ProgramFolder()) /
                          std::string(product_db::kPriceListFileName));
}

// The date the prices are valid from when none is named: the day the source
// file was last changed, or today for a pipe.
std::string DefaultPricesDate(const std::string& source_path) {
  // Starting from now means that "-", a path that cannot be read and a file that is not regular,
  // such as a pipe, all get today's date; only a regular file's modification time replaces it.
  std::int64_t when = product_db::platform::NowNs();
  product_db::platform::FileStat stat;
  if (source_path != "-" && product_db::platform::PathStat(source_path, stat) && stat.regular) {
    when = stat.modified_ns;
  }
  return product_db::platform::LocalDate(when);
}

// The position in product_db::kProductColumns of the column named `name`
// (ignoring case), or nullopt.
std::optional<std::size_t> OurColumn(const std::string& name) {
  // Only ASCII case is ignored, so "listprice" and "LISTPRICE" both find ListPrice; SourceOptions
  // stores the returned index, not the name.
  const auto& columns = product_db::kProductColumns;
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const auto& column) {
    return text::EqualsIgnoringAsciiCase(column.name, name);
  });
  if (found == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(found - columns.begin());
}

#if defined(_WIN32)
// Whether Windows takes the file name at the end of `path` for a device
// (CON, NUL, COM1, aux.mdb...): opening it reaches the device, whatever
// folder and extension it is given.
bool DeviceName(const std::string& path) {
  // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so a bare name is taken
  // whole. For "C:\data\aux.mdb" this gives "aux.mdb", cut at the first dot to "aux"; trailing
  // blanks are then dropped, so "con " also matches.
  std::string name = path.substr(path.find_last_of("\\/:") + 1);
  name = text::AsciiLower(name.substr(0, name.find('.')));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  constexpr const char* kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::find_if(std::begin(kDevices), std::end(kDevices),
                   [&](const char* device) { return name == device; }) != std::end(kDevices)) {
    return true;
  }
  // Exactly four characters: "com1" and "lpt9" match, while "com10" and "comx" do not.
  return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) &&
         name[3] >= '0' && name[3] <= '9';
}
#endif

// Their values go into SourceOptions rather than ImportArguments, so ParseImportArguments sends
// all of them to SourceOption.
constexpr const char* kSourceOptions[] = {"--encoding", "--column",    "--without", "--header-row",
                                          "--sheet",    "--delimiter", "--decimal"};

// One of the options that say what the source holds, with its value
// (nullptr when none followed): the usage's status when the value is wrong.
std::optional<int> SourceOption(const std::string& arg, const char* given, SourceOptions& options) {
  // When the option comes last, `given` is nullptr; most branches turn it into an empty string,
  // which then fails the same check as a wrong value.
  if (arg == "--encoding") {
    if (given == nullptr) return Usage("--encoding needs a name");
    options.encoding = given;
  } else if (arg == "--column") {
    // For "PartNumber=@C", equals is 10, "PartNumber" gives our column's index and "@C" is stored
    // as theirs. Without an '=', substr(0, npos) is the whole text, so equals is checked as well.
    const std::string choice = given != nullptr ? given : "";
    const std::size_t equals = choice.find('=');
    const auto column = OurColumn(choice.substr(0, equals));
    if (equals == std::string::npos || !column) {
      return Usage(
          "--column takes OURS=THEIRS, OURS one of PartNumber, D2IReference, ListPrice, "
          "PartDescription");
    }
    options.columns.emplace_back(*column, choice.substr(equals + 1));
  } else if (arg == "--without") {
    // PartNumber and D2IReference are found by OurColumn but are still refused, because only these
    // two columns may be left out.
    const auto column = OurColumn(given != nullptr ? given : "");
    if (!column ||
        (*column != product_db::kListPriceAt && *column != product_db::kPartDescriptionAt)) {
      return Usage("--without takes ListPrice or PartDescription");
    }
    options.without.push_back(*column);
  } else if (arg == "--header-row") {
    char* end = nullptr;
    // The || checks in order, so `end` is read only when a value was given. "4" passes; "4x" and
    // "" fail because parsing stops before the terminator. 0 and anything above 1,048,576 are
    // refused.
    const unsigned long row = given != nullptr ? std::strtoul(given, &end, 10) : 0;
    if (given == nullptr || *end != '\0' || row == 0 || row > 1'048'576) {
      return Usage("--header-row takes the number of the header's line or row, e.g. 4");
    }
    options.header_row = static_cast<std::uint32_t>(row);
  } else if (arg == "--sheet") {
    if (given == nullptr) return Usage("--sheet needs a sheet's name");
    options.sheet = given;
  } else if (arg == "--delimiter") {
    const std::string delimiter = given != nullptr ? given : "";
    // A tab can be named as "tab" or as the two typed characters backslash and t; otherwise one
    // character is needed, and the quote and line-break characters are refused.
    if (delimiter == "tab" || delimiter == "\\t") {
      options.delimiter = '\t';
    } else if (delimiter.size() == 1 && delimiter != "\"" && delimiter != "\n" &&
               delimiter != "\r") {
      options.delimiter = delimiter[0];
    } else {
      return Usage("--delimiter takes one character (or tab)");
    }
  } else if (arg == "--decimal") {
    const std::string decimal = given != nullptr ? given : "";
    if (decimal != "." && decimal != ",") {
      return Usage("--decimal takes . or , (the decimal separator of a text's prices)");
    }
    // Only "." or "," get here, so the first character is the whole value.
    options.decimal = decimal[0];
  }
  // nullopt tells the caller the option was taken; SourceOption receives only names from
  // kSourceOptions, so no final else is needed.
  return std::nullopt;
}

// What the options leave unsaid, and what they may not say together.
std::optional<int> Completed(ImportArguments& args) {
  // Runs after every argument is read, so these checks hold whatever order the options were typed
  // in.
  if (args.source.empty()) return Usage("no SOURCE given");
  // --ask reads its answers from standard input, so the source cannot be read from there as well.
  if (args.ask && args.source == "-") {
    return Usage("--ask reads its answers from standard input: give the source as a file");
  }
  // The default is filled in before the device check, so the default path is checked too.
  if (args.target.empty()) args.target = DefaultTarget();
#if defined(_WIN32)
  if (DeviceName(args.target)) {
    return Usage("--into " + args.target +
                 ": Windows keeps that name for a device, not a file. Name the price list file, "
                 "e.g. --into Products.mdb");
  }
  if (DeviceName(args.source)) {
    return Usage(args.source +
                 ": Windows keeps that name for a device, not a file: name the "
                 "supplier's file");
  }
#endif
  // Filled in only when --as-of was not given, from the source named above.
  if (args.prices_date.empty()) args.prices_date = DefaultPricesDate(args.source);
  return std::nullopt;
}

// Every option that uses up the next argument. It must match the options that call value() below,
// or a caller of OptionTakesValue would take an option's value for the source.
constexpr const char* kOptionsWithValues[] = {
    "--into",       "--report", "--encoding", "--column",    "--without",
    "--header-row", "--as-of",  "--sheet",    "--delimiter", "--decimal"};

}  // namespace

bool OptionTakesValue(const std::string& option) {
  return std::find(std::begin(kOptionsWithValues), std::end(kOptionsWithValues), option) !=
         std::end(kOptionsWithValues);
}

// Counting starts at 1 to skip the program's name in argv[0].
std::optional<int> ParseImportArguments(int argc, char* argv[], ImportArguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // value() moves i forward, so the option's value is not read again as an argument; at the end
    // of the line it returns nullptr with i equal to argc, which ends the loop.
    const auto value = [&]() -> const char* { return ++i < argc ? argv[i] : nullptr; };
    if (std::find(std::begin(kSourceOptions), std::end(kSourceOptions), arg) !=
        std::end(kSourceOptions)) {
      if (const auto status = SourceOption(arg, value(), args.source_options)) return status;
    } else if (arg == "--into") {
      const char* path = value();
      if (path == nullptr) return Usage("--into needs a path");
      args.target = path;
    } else if (arg == "--skip-bad-rows") {
      args.skip_bad_rows = true;
    } else if (arg == "--allow-empty") {
      args.allow_empty = true;
    } else if (arg == "--dry-run") {
      args.dry_run = true;
    } else if (arg == "--ask") {
      args.ask = true;
    } else if (arg == "--accept-changes") {
      args.accept_changes = true;
    } else if (arg == "--as-of") {
      const char* date = value();
      if (date == nullptr || !product_db::IsIsoDate(date)) {
        return Usage("--as-of takes a date as YYYY-MM-DD, e.g. --as-of 2026-05-04");
      }
      args.prices_date = date;
    } else if (arg == "--report") {
      const char* path = value();
      if (path == nullptr) return Usage("--report needs a file name");
      args.report = path;
    } else if (arg == "-h" || arg == "--help") {
      // Returns before Completed runs, so --help needs no SOURCE, and any arguments after it are
      // never read.
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "corvanta-import " CORVANTA_VERSION "\n";
      return 0;
    } else if (arg.starts_with("--")) {
      return Usage("unknown option " + arg);
    } else if (args.source.empty()) {
      args.source = arg;
    } else {
      return Usage("only one SOURCE");
    }
  }
  // Reached only when no argument ended the command; only then are the combinations checked and
  // the defaults filled in.
  return Completed(args);
}

}  // namespace price_list
