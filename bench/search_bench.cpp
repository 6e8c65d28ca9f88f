// corvanta-bench: how fast the searches, the results list and Copy are on a
// generated catalog, side by side with what a user could use instead
// (ripgrep + sort over the CSV, SQLite's own LIKE, SQLite FTS5 trigram) and
// with a plain in-memory scan, the floor for reading every description once.
//
//   corvanta-bench [--rows N] [--data DIR] [--repeats R]
//
// Every result of ours is checked against the plain scan: same rows, same order.
#include <sqlite3.h>
#include <string.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>

#include "bench/bench_process.h"
#include "bench/bench_report.h"
#include "bench/bench_timing.h"
#include "bench/engine_figures.h"
#include "bench/import_bench.h"
#include "bench/launch_figures.h"
#include "price_import/cli/open_source.h"
#include "price_import/sources/price_list_source.h"
#include "price_import/writer/product_writer.h"
#include "product_db/create_db.h"
#include "product_db/engine.h"
#include "product_db/product_schema.h"
#include "product_db/text_search.h"
#include "search_window/frm_search.h"
#include "search_window/result_rows.h"
#include "search_window/search_statement.h"
#include "text/text_fold.h"
#include "toolkit/platform.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_platform.h"
#include "tools/catalog/demo_catalog.h"

namespace fs = std::filesystem;
using bench::Check;
using bench::Compared;
using bench::Line;
using bench::MedianMs;
using bench::Table;
using bench::WriteJson;

namespace {

// The settings from the command line, with the defaults used when a flag is not given.
struct Options {
  std::uint64_t rows = 1'000'000;
  std::string data = "build/bench-data";
  std::string json = "build/bench.json";
  std::string program;        // the real corvanta-search, for launch to first answer
  std::string launch_script;  // bench/first_answer.sh, which starts it
  int repeats = 9;
  // A catalog folder; when set, main runs only MemoryProbe on it and prints that process's peak
  // memory.
  std::string memory_probe;
};

// ---- data ---------------------------------------------------------------------------

void Import(const std::string& csv, const std::string& target) {
  // Rows go one at a time from the source to the writer until Next returns false; Commit is called
  // once, after the last row.
  auto source = price_list::OpenSource(csv);
  price_list::ProductWriter writer(target);
  price_list::SourceRow row;
  while (source->Next(row)) writer.Add(row);
  writer.Commit();
}

// Keeps one folder per row count (data "build/bench-data" and 1,000,000 rows give
// build/bench-data/1000000). The CSV path is set whether or not anything is generated, because
// later figures read the CSV and print its size.
std::string EnsureCatalog(const Options& o, std::string* csv_path) {
  const fs::path folder = fs::path(o.data) / std::to_string(o.rows);
  fs::create_directories(folder);
  *csv_path = (folder / "catalog.csv").string();
  const std::string db = (folder / "Products.mdb").string();
  // Only the database file decides: an existing Products.mdb is reused, and the CSV beside it is
  // taken as already written.
  if (!fs::exists(db)) {
    std::cerr << "generating a " << o.rows << "-row catalog in " << folder << " ...\n";
    {
      std::ofstream out(*csv_path, std::ios::binary);
      demo_catalog::WriteCsv(out, o.rows);
    }
    Import(*csv_path, db);
  }
  return folder.string();
}

// The one-row list that the launch figures use as their baseline. Its part number and description
// carry the texts those launches type ('ab12', 'brass valve').
std::string EnsureOneRow(const Options& o) {
  const fs::path folder = fs::path(o.data) / "one-row";
  fs::create_directories(folder);
  if (!fs::exists(folder / "Products.mdb")) {
    price_list::ProductWriter writer((folder / "Products.mdb").string());
    price_list::SourceRow row;
    row.PartNumber() = "AB12-1";
    row.ListPrice() = "1.00";
    row.Description() = "Brass valve";
    writer.Add(row);
    writer.Commit();
  }
  return folder.string();
}

// The empty price list that start-up is measured against; it is created once and reused
// afterwards.
std::string EnsureEmpty(const Options& o) {
  const fs::path folder = fs::path(o.data) / "empty";
  fs::create_directories(folder);
  if (!fs::exists(folder / "Products.mdb"))
    product_db::CreateEmptyProductsFile((folder / "Products.mdb").string());
  return folder.string();
}

// ---- the real window --------------------------------------------------------------------

struct Window {
  // The members are built in their declared order: platform on the folder, then form from the
  // design, then window on the form. Every message box is answered OK, so no dialog can hold up a
  // timed run. The destructor puts the previous handler back.
  explicit Window(const std::string& folder)
      : platform(folder), form(frmSearch::Design()), window(form) {
    previous = toolkit::SetMessageBoxHandler(
        [](const toolkit::MessageBoxRequest&) { return toolkit::kMsgBoxAnswerOk; });
    form.LoadAndShow();
    QApplication::processEvents();
  }
  ~Window() { toolkit::SetMessageBoxHandler(previous); }
  // The window's results list, found by its object name.
  QTableView* List() { return form.Widget()->findChild<QTableView*>("ListView1"); }
  // Until the window's own background read is done its searches are answered
  // from the file, many times slower than from memory: waits until a search
  // takes less than three times `from_memory_ms`.
  void WaitForItsIndex(double from_memory_ms) {
    // Tries up to 600 times, 100 ms apart, which is about a minute, and then returns without a
    // signal. Each try times a description search for "qzqz". With from_memory_ms 10, the first
    // search under 30 ms ends the wait.
    for (int i = 0; i < 600; ++i) {
      if (bench::OnceMs([&] { Search(true, "qzqz"); }) < 3 * from_memory_ms) return;
      QThread::msleep(100);
    }
  }
  // repaint paints the viewport at once instead of queueing the paint, so a timed search includes
  // the list being drawn.
  void Paint() {
    List()->viewport()->repaint();
    QApplication::processEvents();
  }
  // Types into the mode's box and presses Search; returns when the list has painted.
  void Search(bool description, const std::string& text) {
    // The option button is clicked only when the current mode differs, so repeated searches in one
    // mode time just the search and the paint.
    auto& box = form.Get<toolkit::TextBox>(description ? "txtDesc" : "txtPartNbr");
    if (description != form.Get<toolkit::OptionButton>("optDesc").Value()) {
      form.Get<toolkit::OptionButton>(description ? "optDesc" : "optPart").Click.Raise();
    }
    box.SetText(text);
    form.Get<toolkit::CommandButton>("btnSearch").Click.Raise();
    Paint();
  }

  toolkit::qt::QtPlatform platform;
  toolkit::qt::QtForm form;
  frmSearch window;
  toolkit::MessageBoxHandler previous;
};

// The first `count` rows of another source.
class FirstRows : public toolkit::ListRowSource {
 public:
  // Shares ownership of the full source. Cell passes row indices through unchanged, so callers
  // only ask for rows below Count.
  FirstRows(std::shared_ptr<const toolkit::ListRowSource> all, std::size_t count)
      : all_(std::move(all)), count_(count) {}
  std::size_t Count() const override { return std::min(count_, all_->Count()); }
  std::string Cell(std::size_t row, int column) const override { return all_->Cell(row, column); }

 private:
  std::shared_ptr<const toolkit::ListRowSource> all_;
  std::size_t count_;
};

// Runs in a child process of its own, so the peak covers only this window and its searches. The
// yardstick is 10 ms per million rows and never below 10 ms: 500,000 rows give 10 ms, ten million
// give 100 ms. The figure is printed in MiB on standard output for MemoryFigures to read.
int MemoryProbe(const std::string& folder, std::uint64_t rows) {
  Window w(folder);
  // A search from memory takes about 10 ms a million rows.
  w.WaitForItsIndex(10.0 * std::max<double>(1, static_cast<double>(rows) / 1e6));
  for (const char* words : {"brass valve", "nut", "écrou"}) w.Search(true, words);
  w.Search(false, "ab12");
  w.Search(false, "a");
  std::printf("%.0f\n", bench::PeakRssMiB());
  return 0;
}

// The command line; false (after the usage) when it is not understood.
bool ParseOptions(int argc, char* argv[], Options& o) {
  // value() moves i past the flag's argument. A flag at the end gets an empty string, which
  // std::stoull and std::stoi reject by throwing.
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
    } else if (arg == "--program") {
      o.program = value();
    } else if (arg == "--launch-script") {
      o.launch_script = value();
    } else if (arg == "--memory-probe") {
      o.memory_probe = value();
    } else {
      std::cerr << "usage: corvanta-bench [--rows N] [--data DIR] [--repeats R] [--json PATH] "
                   "[--program CORVANTA_SEARCH --launch-script FIRST_ANSWER_SH]\n";
      return false;
    }
  }
  return true;
}

// Start-up: from nothing to the window shown and painted.
void StartUpFigures(const Options& o, const std::string& folder, const std::string& empty) {
  // start_up(where) returns a timed closure that copies `where`, because the argument dies when
  // start_up returns. The closure takes `shown` by reference, so each new window replaces the
  // last. SideBySideMs runs the full and the empty folder 2 × repeats + 1 times (19 for 9
  // repeats), and the third callback closes the window outside the timing. With an empty start-up
  // of 200 ms, the full list may take up to 240 ms.
  const int r = o.repeats;
  std::printf("Start-up\n");
  // (Closing each window again is not part of it.)
  std::unique_ptr<Window> shown;
  const auto start_up = [&](const std::string& where) {
    return [&, where] {
      shown = std::make_unique<Window>(where);
      shown->form.Widget()->repaint();
    };
  };
  const bench::SideBySide start =
      bench::SideBySideMs(2 * r + 1, start_up(folder), start_up(empty), [&] { shown.reset(); });
  const double start_empty = start.reference;
  const double start_full = start.ours;
  Line("window shown, empty price list", start_empty);
  Line("window shown, " + std::to_string(o.rows) + " rows", start_full,
       Check(start_full <= 1.2 * start_empty, "<= 1.2 x empty"));
  Compared("start-up, window shown, full price list", start_full,
           "start-up, window shown, empty price list", start_empty);
}

// The engine's searches, against the plain scan and the other tools.
bench::EngineFigures SearchFigures(const Options& o, const std::string& folder,
                                   const std::string& csv, const Table& table) {
  // The returned figures keep the engine's database open, and WindowFigures relies on it later.
  const int r = o.repeats;
  const std::string db_path = folder + "/Products.mdb";
  std::printf("\nSearches (rows ready, in part-number order)\n");
  bench::EngineFigures engine = bench::MeasureEngine(db_path, table, r);
  product_db::Database* db = engine.db.get();

  // The same two words through the command-line tools, in turns with ours.
  const std::string two_words = search_window::DescriptionStatement("brass valve");
  // At most five runs, taken in turns with the rg pipeline, so a busy machine slows both alike.
  const bench::SideBySide against_rg = bench::SideBySideMs(
      std::min(r, 5), [&] { bench::Ours(*db, two_words); },
      [&] { bench::Shell("rg -i -F brass '" + csv + "' | rg -i -F valve | sort > /dev/null"); });
  const double rg_two = against_rg.reference;
  // FTS5 trigram, built once beside the catalog.
  const std::string fts = folder + "/fts5.db";
  // The index is built only when fts5.db is missing, so its build time is never part of a figure.
  if (!fs::exists(fts)) {
    std::cerr << "building the FTS5 trigram index ...\n";
    bench::Shell("sqlite3 '" + fts + "' \"ATTACH '" + db_path +
                 "' AS p; CREATE VIRTUAL TABLE f USING fts5(d, tokenize='trigram'); INSERT INTO "
                 "f(rowid, d) SELECT rowid, PartDescription FROM p.Product;\"");
  }
  sqlite3* fts_db = nullptr;
  sqlite3_open_v2(fts.c_str(), &fts_db, SQLITE_OPEN_READONLY, nullptr);
  const double fts_two = MedianMs(r, [&] {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(fts_db, "SELECT rowid FROM f WHERE f MATCH '\"brass\" AND \"valve\"'", -1,
                       &stmt, nullptr);
    std::vector<std::uint32_t> places;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      places.push_back(table.rank[static_cast<std::size_t>(sqlite3_column_int64(stmt, 0) - 1)]);
    sqlite3_finalize(stmt);
    std::sort(places.begin(), places.end());
  });
  sqlite3_close(fts_db);
  Line("two words: SQLite FTS5 trigram + sort", fts_two);
  Line("two words: rg -i -F brass CSV | rg -i -F valve | sort", rg_two);
  // For ours at 40 ms to pass, rg must take at least 80 ms.
  Line("two words: ours against rg", against_rg.ours,
       Check(against_rg.ours * 2 <= rg_two, ">= 2 x faster than rg"));
  Compared("two words (brass valve)", against_rg.ours, "rg -i -F brass | rg -i -F valve | sort",
           rg_two);

  return engine;
}

// The common word, the whole result in the real window's list; the list
// and Copy at 100,000 and a million rows.
void WindowFigures(const Options& o, const std::string& folder, const std::string& csv,
                   const bench::EngineFigures& engine) {
  // The wait uses the plain scan's two-word time as the measure of a search from memory. Without
  // it, the first "nut" searches would be answered from the file.
  const int r = o.repeats;
  product_db::Database* db = engine.db.get();
  std::printf("\nThe window (offscreen Qt)\n");
  Window w(folder);
  w.WaitForItsIndex(engine.plain_scan_two_words_ms);
  const bench::SideBySide common = bench::SideBySideMs(
      std::min(r, 5), [&] { w.Search(true, "nut"); },
      [&] { bench::Shell("rg -i -F nut '" + csv + "' | sort > /dev/null"); });
  const double rg_common = common.reference;
  const double window_common = common.ours;
  // The row count is read from the list after the last timed search, so it names how many rows
  // were painted.
  const std::size_t common_rows = w.form.Get<toolkit::ListView>("ListView1").Items().Count();
  Line("common word (nut): rg -i -F nut CSV | sort", rg_common);
  Line("common word (nut, " + std::to_string(common_rows) + " rows): ours, Search to list painted",
       window_common,
       o.rows <= 1'000'000 ? Check(window_common <= 100 && window_common * 2 <= rg_common,
                                   "<= 100 ms, >= 2 x faster than rg")
                           : Check(window_common * 2 <= rg_common,
                                   ">= 2 x faster than rg (100 ms: the 1M target)"));

  Compared("common word (nut), Search to list painted", window_common, "rg -i -F nut | sort",
           rg_common);

  // The snapshot of the empty part-number search is the row source that FirstRows cuts down to n
  // rows for each size.
  auto rs = db->OpenRecordset(search_window::PartNumberStatement(""));
  auto all_rows = std::make_shared<search_window::ResultRows>(rs->Snapshot());
  auto& items = w.form.Get<toolkit::ListView>("ListView1").Items();
  // A size larger than the catalog is skipped; at 500,000 rows only the 100,000 figure is printed.
  for (const std::size_t n : {std::size_t{100'000}, std::size_t{1'000'000}}) {
    if (n > o.rows) continue;
    const double paint = MedianMs(r, [&] {
      // Clearing first makes each run start from an empty list, so every run times a first paint.
      items.Clear();
      items.ShowRows(std::make_shared<FirstRows>(all_rows, n));
      w.Paint();
    });
    Line("results list, " + std::to_string(n) + " rows ready to first paint", paint,
         Check(paint <= (n <= 100'000 ? 16 : 50), n <= 100'000 ? "<= 16 ms" : "<= 50 ms"));
  }
  // The selection spans rows 0 to 99,999 and columns 0 to 2 as one range. Copy is enabled by hand
  // before the timed clicks, and each click copies the same selection.
  items.Clear();
  items.ShowRows(std::make_shared<FirstRows>(all_rows, 100'000));
  QTableView* list = w.List();
  list->selectionModel()->select(
      QItemSelection(list->model()->index(0, 0), list->model()->index(99'999, 2)),
      QItemSelectionModel::ClearAndSelect);
  auto& copy = w.form.Get<toolkit::CommandButton>("btnCopy");
  copy.SetEnabled(true);
  const double copy_ms = MedianMs(r, [&] { copy.Click.Raise(); });
  Line("Copy of 100,000 selected rows", copy_ms, Check(copy_ms <= 100, "<= 100 ms"));
}

// The window's peak memory after the searches, in a process of its own.
void MemoryFigures(const Options& o, const std::string& folder) {
  // Runs this same executable again through /proc/self/exe with --memory-probe. This keeps the
  // catalog, the engine and the windows of this process out of the figure, and the number printed
  // by the child is read with atof.
  std::printf("\nMemory\n");
  const std::string probe =
      bench::Shell("'" + fs::read_symlink("/proc/self/exe").string() + "' --memory-probe '" +
                   folder + "' --rows " + std::to_string(o.rows));
  const double peak = std::atof(probe.c_str());
  // 150 MiB for a million parts; 0.75 GB (715 MiB) for ten million: a
  // quarter of a 4 GB counter PC at most, beside the system and a browser.
  const double limit = o.rows <= 1'000'000 ? 150 : 715;
  std::printf(
      "  %-64s %10.0f MiB  %s\n", "peak resident memory, window after the searches above", peak,
      Check(peak <= limit, "<= " + std::to_string(static_cast<int>(limit)) + " MiB").c_str());
}

}  // namespace

// --peak-memory-of with exactly one argument is handled before options are parsed and before Qt is
// started.
int main(int argc, char* argv[]) {
  if (argc == 3 && std::string(argv[1]) == "--peak-memory-of")
    return bench::PrintPeakRssOf(argv[2]);
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  // The last argument 0 keeps any QT_QPA_PLATFORM already set. The application object exists
  // before the memory probe, because the probe opens a real window.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  toolkit::qt::ConfigureApplication(application);
  if (!o.memory_probe.empty()) return MemoryProbe(o.memory_probe, o.rows);

  std::string csv;
  const std::string folder = EnsureCatalog(o, &csv);
  const std::string empty = EnsureEmpty(o);
  const std::string db_path = folder + "/Products.mdb";
  // The CSV's size is given in megabytes of 1,000,000 bytes.
  std::printf("corvanta-bench: %llu rows (%s, %.0f MB as CSV), median of %d runs\n\n",
              static_cast<unsigned long long>(o.rows), db_path.c_str(),
              static_cast<double>(fs::file_size(csv)) / 1e6, o.repeats);

  StartUpFigures(o, folder, empty);
  // The table is loaded after start-up, so its memory and reading do not fall on the start-up
  // figures.
  const Table table = bench::LoadTable(db_path);
  const bench::EngineFigures engine = SearchFigures(o, folder, csv, table);
  WindowFigures(o, folder, csv, engine);
  // The launch figures need both the program and its script; the one-row folder is made only on
  // this path.
  if (!o.program.empty() && !o.launch_script.empty()) {
    bench::LaunchFigures({o.program, o.launch_script, folder, EnsureOneRow(o), db_path, o.rows},
                         table);
  }
  // The import's figures: the real corvanta-import beside the program.
  if (!o.program.empty()) {
    // The import tool is looked for in the same folder as the program given by --program.
    bench::ImportFigures({(fs::path(o.program).parent_path() / "corvanta-import").string(), o.data,
                          csv, db_path, o.rows});
  }
  MemoryFigures(o, folder);

  WriteJson(o.json);
  std::printf("\nfigures written to %s\n", o.json.c_str());
  // The exit status comes from bench::Verdict, after every figure has been printed and written.
  return bench::Verdict();
}
