// The engine's speed on Windows (make bench-windows, under Wine): the same
// searches and targets as the Linux benchmark's, on a generated catalog.
//   corvanta-bench [--rows N] [--data DIR] [--repeats R] [--json PATH]
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "base/program_path.h"
#include "base/utf8_path.h"
#include "bench/bench_report.h"
#include "bench/engine_figures.h"
#include "product_db/create_db.h"
#include "product_db/engine.h"
#include "search_window/search_statement.h"
#include "tools/catalog/demo_catalog.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::uint64_t rows = 1'000'000;
  std::string data = "bench-data";
  std::string json = "bench.json";
  int repeats = 9;
};

// The demo catalog as a price list, made by the program's own creation code
// and filled in one transaction (the Linux benchmark imports it as CSV; the
// rows are the same).
std::string EnsureCatalog(const Options& o) {
  const fs::path folder = base::Utf8Path(o.data) / std::to_string(o.rows);
  fs::create_directories(folder);
  const std::string db_path = base::Utf8String(folder / "Products.mdb");
  if (fs::exists(base::Utf8Path(db_path))) return db_path;
  std::cerr << "generating a " << o.rows << "-row catalog in " << db_path << " ...\n";
  const std::string partial = db_path + ".partial";
  fs::remove(base::Utf8Path(partial));
  product_db::CreateEmptyProductsFile(partial);
  sqlite3* db = nullptr;
  sqlite3_open(partial.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Product (PartNumber, D2IReference, ListPrice, PartDescription) "
                     "VALUES (?1, ?2, ?3, ?4)",
                     -1, &insert, nullptr);
  demo_catalog::Generator generator;
  for (std::uint64_t i = 0; i < o.rows; ++i) {
    const demo_catalog::Product p = generator.Next();
    const std::string* values[] = {&p.part_number, &p.d2i_reference, &p.list_price, &p.description};
    for (int v = 0; v < 4; ++v) {
      sqlite3_bind_text(insert, v + 1, values[v]->data(), static_cast<int>(values[v]->size()),
                        SQLITE_STATIC);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  fs::rename(base::Utf8Path(partial), base::Utf8Path(db_path));
  // A search reads a list once it has been still for a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  return db_path;
}

// The window's searches in a process of their own, the list read into memory
// first: its peak working set and peak commit (what Windows charges against
// the PC's commit limit), in MiB, written to `out`.
int MemoryProbe(const std::string& db_path, const std::string& out) {
  auto db = product_db::DBEngine().OpenDatabase(db_path, 4);
  db->WaitForIndex();
  for (const char* words : {"brass valve", "nut", "écrou"})
    db->OpenRecordset(search_window::DescriptionStatement(words))->Snapshot();
  for (const char* part : {"ab12", "a"})
    db->OpenRecordset(search_window::PartNumberStatement(part))->Snapshot();
  PROCESS_MEMORY_COUNTERS counters{};
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  std::ofstream(base::Utf8Path(out)) << counters.PeakWorkingSetSize / 1048576.0 << ' '
                                     << counters.PeakPagefileUsage / 1048576.0 << '\n';
  return 0;
}

// Runs this program's memory probe on `db_path` and prints its figures.
void MemoryFigures(const std::string& db_path, std::uint64_t rows) {
  std::printf("\nMemory (the searches in a process of their own)\n");
  const std::string out = db_path + ".memory.txt";
  std::wstring command = L"\"" + base::ProgramFile().wstring() + L"\" --memory-probe \"" +
                         base::Utf8Path(db_path).wstring() + L"\" \"" +
                         base::Utf8Path(out).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  double working_set = 0;
  double commit = 0;
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) != 0) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::ifstream(base::Utf8Path(out)) >> working_set >> commit;
  }
  // 150 MiB for a million parts; 0.75 GB (715 MiB) for ten million.
  const double limit = rows <= 1'000'000 ? 150 : 715;
  const std::string target = "<= " + std::to_string(static_cast<int>(limit)) + " MiB";
  std::printf("  %-64s %10.0f MiB  %s\n", "peak working set", working_set,
              bench::Check(working_set > 0 && working_set <= limit, target).c_str());
  std::printf("  %-64s %10.0f MiB  %s\n", "peak commit", commit,
              bench::Check(commit > 0 && commit <= limit, target).c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::string(argv[1]) == "--memory-probe") return MemoryProbe(argv[2], argv[3]);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--rows") {
      o.rows = std::stoull(value());
    } else if (arg == "--data") {
      o.data = value();
    } else if (arg == "--repeats") {
      o.repeats = std::stoi(value());
    } else if (arg == "--json") {
      o.json = value();
    } else {
      std::cerr << "usage: corvanta-bench [--rows N] [--data DIR] [--repeats R] [--json PATH]\n";
      return 2;
    }
  }
  const std::string db_path = EnsureCatalog(o);
  std::printf("corvanta-bench (Windows): %llu rows (%s), median of %d runs\n",
              static_cast<unsigned long long>(o.rows), db_path.c_str(), o.repeats);
  std::printf("\nSearches (rows ready, in part-number order)\n");
  const bench::Table table = bench::LoadTable(db_path);
  // The engine's figures; the list it keeps open is let go before the
  // memory is measured.
  bench::MeasureEngine(db_path, table, o.repeats);
  MemoryFigures(db_path, o.rows);
  bench::WriteJson(o.json);
  std::printf("\nfigures written to %s\n", o.json.c_str());
  return bench::Verdict();
}
