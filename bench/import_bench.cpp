// The import's figures for corvanta-bench: the catalog imported by the real
// corvanta-import against the sqlite3 shell's bulk path, with and without the
// comparison with the list it replaces, its peak memory, and a workbook
// against LibreOffice's own conversion.
#include "bench/import_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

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

}  // namespace

namespace {

// The middle of three runs, in milliseconds.
double Middle(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

double ElapsedMs(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

// The import over a copy of the catalog's own list, compared with it and not
// (--allow-empty compares nothing), in turns; and its peak memory.
void ComparedImports(const ImportSetup& setup, const std::string& scratch) {
  double import_peak_mib = 0;  // the largest of the imports below
  const auto import_ms = [&](const char* options) {
    fs::copy_file(setup.list, scratch, fs::copy_options::overwrite_existing);
    const auto started = std::chrono::steady_clock::now();
    import_peak_mib = std::max(import_peak_mib,
                               ShellPeakRssMiB("'" + setup.tool + "' '" + setup.csv + "' --into '" +
                                               scratch + "' " + options + " > /dev/null 2>&1"));
    return ElapsedMs(started);
  };
  std::vector<double> plain;
  std::vector<double> compared;
  for (int i = 0; i < 3; ++i) {
    plain.push_back(import_ms("--allow-empty"));
    compared.push_back(import_ms("--accept-changes"));
  }
  const double not_compared = Middle(plain);
  const double with_comparison = Middle(compared);
  Line("import of the catalog (CSV), not compared", not_compared);
  Line("import of the catalog, compared with the list it replaces", with_comparison,
       Check(with_comparison <= 1.2 * not_compared, "<= 1.2 x not compared"));
  Compared("import compared with the list replaced", with_comparison, "import not compared",
           not_compared);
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
  const auto first_import_ms = [&](const std::string& command) {
    fs::remove(scratch);
    const auto started = std::chrono::steady_clock::now();
    Shell(command + " > /dev/null 2>&1");
    return ElapsedMs(started);
  };
  const std::string ours = "'" + setup.tool + "' '" + setup.csv + "' --into '" + scratch + "'";
  const std::string shell = "sqlite3 '" + scratch + "' < '" + bulk_script + "'";
  std::vector<double> first;
  std::vector<double> bulk;
  for (int i = 0; i < 3; ++i) {
    first.push_back(first_import_ms(ours));
    bulk.push_back(first_import_ms(shell));
  }
  fs::remove(bulk_script);
  const double ours_ms = Middle(first);
  const double bulk_ms = Middle(bulk);
  Line("sqlite3 shell's bulk path: .import, then the two indexes", bulk_ms);
  Line("first import of the catalog (CSV)", ours_ms,
       Check(ours_ms <= 1.0 * bulk_ms, "<= 1.0 x the sqlite3 shell's bulk path"));
  Compared("first import of the catalog", ours_ms, "sqlite3 shell .import and CREATE INDEX",
           bulk_ms);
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
