// The import's figures for corvanta-bench: the catalog imported by the real
// corvanta-import against the sqlite3 shell's bulk path, with and without the
// comparison with the list it replaces, its peak memory, and a workbook
// against LibreOffice's own conversion.
#include "bench/import_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "bench/bench_process.h"
#include "bench/bench_report.h"
#include "bench/bench_timing.h"
#include "product_db/product_schema.h"
#include "tools/catalog/demo_catalog.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// A 100,000-row workbook as LibreOffice writes it, imported by ours and
// converted to CSV by LibreOffice itself, in turns. Left out when
// LibreOffice is not installed.
void SpreadsheetImport(const std::string& data, const std::string& tool) {
  if (bench::Shell("command -v soffice").empty()) {
    std::printf("  %-64s %s\n", "100,000-row .xlsx import against LibreOffice",
                "skipped: no soffice");
    return;
  }
  const fs::path folder = fs::absolute(fs::path(data) / "xlsx-100000");
  fs::create_directories(folder);
  const std::string profile = "-env:UserInstallation=file://" + (folder / "profile").string();
  const std::string soffice = "soffice --headless '" + profile + "' ";
  const fs::path workbook = folder / "prices.xlsx";
  if (!fs::exists(workbook)) {
    std::cerr << "writing a 100,000-row workbook with LibreOffice ...\n";
    {
      std::ofstream out(folder / "prices.csv", std::ios::binary);
      demo_catalog::WriteCsv(out, 100'000);
    }
    // (Its CSV import is told the text is UTF-8: by default it takes it
    // for the locale's charset, which gives "Ã©" for "é".)
    bench::Shell(soffice + "--infilter=CSV:44,34,76,1 --convert-to xlsx --outdir '" +
                 folder.string() + "' '" + (folder / "prices.csv").string() + "' > /dev/null 2>&1");
  }
  const std::string scratch = (folder / "import-scratch.mdb").string();
  const fs::path converted = folder / "converted";
  const auto ours = [&] {
    bench::Shell("'" + tool + "' '" + workbook.string() + "' --into '" + scratch +
                 "' > /dev/null 2>&1");
  };
  const auto libreoffice = [&] {
    bench::Shell(soffice + "--convert-to csv --outdir '" + converted.string() + "' '" +
                 workbook.string() + "' > /dev/null 2>&1");
  };
  libreoffice();  // its profile made, its files in the cache
  const bench::SideBySide t = bench::SideBySideMs(3, ours, libreoffice, [&] {
    fs::remove(scratch);
    fs::remove_all(converted);
  });
  ours();
  const std::string stored =
      bench::Shell("sqlite3 '" + scratch + "' 'SELECT count(*) FROM Product' 2>&1");
  fs::remove(scratch);
  std::printf("  %-64s %10s  %s\n", "check: rows the .xlsx import stored",
              stored.substr(0, stored.find('\n')).c_str(),
              Check(std::atol(stored.c_str()) == 100'000, "= 100000").c_str());
  Line("LibreOffice: soffice --headless --convert-to csv, 100,000-row .xlsx", t.reference);
  Line("import of the same .xlsx", t.ours,
       Check(t.ours <= 0.2 * t.reference, "<= 0.2 x LibreOffice's conversion"));
  Compared("import of a 100,000-row .xlsx", t.ours, "soffice --headless --convert-to csv",
           t.reference);
}

// The import over a copy of the catalog's own list, compared with it and not
// (--allow-empty compares nothing), in turns; and its peak memory.
void ComparedImports(const ImportSetup& setup, const std::string& scratch) {
  double import_peak_mib = 0;  // the largest of the imports below
  const auto import = [&](const char* options) {
    return [&, options] {
      import_peak_mib = std::max(
          import_peak_mib, ShellPeakRssMiB("'" + setup.tool + "' '" + setup.csv + "' --into '" +
                                           scratch + "' " + options + " > /dev/null 2>&1"));
    };
  };
  const auto fresh_copy = [&] {
    fs::copy_file(setup.list, scratch, fs::copy_options::overwrite_existing);
  };
  fresh_copy();
  const SideBySide t =
      SideBySideMs(3, import("--accept-changes"), import("--allow-empty"), fresh_copy);
  Line("import of the catalog (CSV), not compared", t.reference);
  Line("import of the catalog, compared with the list it replaces", t.ours,
       Check(t.ours <= 1.2 * t.reference, "<= 1.2 x not compared"));
  Compared("import compared with the list replaced", t.ours, "import not compared", t.reference);
  // 1.5 GB for ten million parts, and no more for fewer.
  const double import_limit_mib = 1536.0 * std::max(1.0, static_cast<double>(setup.rows) / 1e7);
  std::printf("  %-64s %10.0f MiB  %s\n", "peak resident memory, import of the catalog",
              import_peak_mib,
              Check(import_peak_mib > 0 && import_peak_mib <= import_limit_mib,
                    "<= " + std::to_string(static_cast<int>(import_limit_mib)) + " MiB")
                  .c_str());
}

// A first import against the sqlite3 shell's bulk path into the same table
// (.import into it bare, then its two indexes), timed in turns so that a
// busy machine slows both alike.
void FirstImports(const ImportSetup& setup, const std::string& scratch) {
  const std::string bulk_script = (fs::path(setup.data) / "bulk-import.sql").string();
  {
    std::ofstream script(bulk_script);
    script << "CREATE TABLE Product (PartNumber TEXT, D2IReference TEXT, ListPrice TEXT, "
              "PartDescription TEXT);\n.import --csv --skip 1 '"
           << setup.csv << "' Product\n"
           << product_db::ProductIndexesSql();
  }
  const auto no_list = [&] { fs::remove(scratch); };
  no_list();
  const SideBySide t = SideBySideMs(
      3,
      [&] {
        Shell("'" + setup.tool + "' '" + setup.csv + "' --into '" + scratch + "' > /dev/null 2>&1");
      },
      [&] { Shell("sqlite3 '" + scratch + "' < '" + bulk_script + "' > /dev/null 2>&1"); },
      no_list);
  fs::remove(bulk_script);
  Line("sqlite3 shell's bulk path: .import, then the two indexes", t.reference);
  Line("first import of the catalog (CSV)", t.ours,
       Check(t.ours <= 1.0 * t.reference, "<= 1.0 x the sqlite3 shell's bulk path"));
  Compared("first import of the catalog", t.ours, "sqlite3 shell .import and CREATE INDEX",
           t.reference);
}

}  // namespace

void ImportFigures(const ImportSetup& setup) {
  std::printf("\nImport\n");
  const std::string scratch = (fs::path(setup.data) / "import-scratch.mdb").string();
  FirstImports(setup, scratch);
  ComparedImports(setup, scratch);
  fs::remove(scratch);
  SpreadsheetImport(setup.data, setup.tool);
}

}  // namespace bench
