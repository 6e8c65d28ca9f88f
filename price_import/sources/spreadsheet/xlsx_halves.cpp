// Large .xlsx parts read in two halves at once (base/two_halves.h): the
// shared texts, and a sheet's rows. Each half is read by the handlers of
// xlsx_handlers.h on its own; here is only where a part is cut and how the
// halves' results are put back together, so that the whole reads as the
// part read at once would.
#include "price_import/sources/spreadsheet/xlsx_halves.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>

#include "base/two_halves.h"
#include "price_import/sources/spreadsheet/xlsx_handlers.h"

namespace price_list::xlsx {

namespace {

// Where a list of items (a sheet's rows, the shared texts) may be cut in
// two: `begin`, just after `open`; `cut`, the first `item` from the middle
// of the list on; `close`, the list's last `end`. nullopt where the part
// holds markup declarations (text there that looks like a tag may be none)
// or the list has no item after its middle.
struct ListCut {
  std::size_t begin, cut, close;
};
std::optional<ListCut> FindListCut(std::string_view text, std::string_view open,
                                   std::string_view item, std::string_view end) {
  if (HoldsTagStart(text, '!')) return std::nullopt;  // a comment, CDATA: tags may be none
  const std::size_t found = text.find(open);
  const std::size_t close = text.rfind(end);
  if (found == std::string_view::npos || close == std::string_view::npos || close < found)
    return std::nullopt;
  const std::size_t begin = found + open.size();
  const std::size_t cut = text.find(item, begin + (close - begin) / 2);
  if (cut == std::string_view::npos || cut >= close) return std::nullopt;
  return ListCut{begin, cut, close};
}

// The shared texts of a large workbook in two halves at once: the <si>
// items from one near the middle on, on a thread of their own, as a part of
// their own. Each half is read only as far as its parser says it is well
// formed; the cut counts only if the first half, read alone, reaches its
// root's end right at the cut with nothing else open, and the second its own
// end likewise: the whole part would then give the same texts. nullopt when
// it does not (the part is then read whole, for its own message if any).
std::optional<std::vector<std::string>> ReadSharedStringsInHalves(const std::string& xml,
                                                                  const std::string& part) {
  constexpr std::string_view kItem = "<si>";
  constexpr std::string_view kRoot = "<sst>";
  constexpr std::string_view kRootEnd = "</sst>";
  const std::string_view text = xml;
  const std::optional<ListCut> found = FindListCut(text, kItem, kItem, kRootEnd);
  if (!found) return std::nullopt;
  const std::size_t cut = found->cut;
  const std::size_t close = found->close;
  std::string later_text;
  later_text.reserve(kRoot.size() + (close - cut) + kRootEnd.size() + kParserGuard.size());
  later_text.append(kRoot).append(text.substr(cut, close - cut));
  SharedStringsHandler later(later_text.size());
  later_text.append(kRootEnd);
  std::string earlier_text;
  earlier_text.reserve(cut + (text.size() - close) + kParserGuard.size());
  earlier_text.append(text.substr(0, cut)).append(text.substr(close));
  SharedStringsHandler earlier(cut - DocumentStart(earlier_text, part));
  bool later_read = false;
  bool earlier_read = false;
  base::BothAtOnce(
      [&] {
        try {
          ParseXml(std::move(earlier_text), earlier, part);
          earlier_read = earlier.ends_clean;
        } catch (const SourceError&) {
        }
      },
      [&] {
        try {
          ParseXml(std::move(later_text), later, part);
          later_read = later.ends_clean;
        } catch (const SourceError&) {
        }
      });
  if (!earlier_read || !later_read) return std::nullopt;
  earlier.strings.insert(earlier.strings.end(), std::make_move_iterator(later.strings.begin()),
                         std::make_move_iterator(later.strings.end()));
  return std::move(earlier.strings);
}

}  // namespace

std::vector<std::string> ReadSharedStrings(std::string xml, const std::string& part,
                                           std::size_t halves_from) {
  if (xml.size() >= halves_from) {
    if (auto texts = ReadSharedStringsInHalves(xml, part)) return std::move(*texts);
  }
  SharedStringsHandler whole;
  ParseXml(std::move(xml), whole, part);
  return std::move(whole.strings);
}

namespace {

// A large sheet is read in two halves at once: its rows from one near the
// middle on are read on a thread of their own and kept, while this thread
// reads the rows before it and hands them on; the kept rows are handed on
// after them. The sheet is cut only where the cut is sure to fall between
// two rows: it holds no comment or CDATA, the rows stand in a plain
// <sheetData>, and the row cut at follows a row's end and gives its number.
//
// CutSheet: the second half's rows, taken out of `xml` as a sheet of their
// own; nullopt (and `xml` as it was) where the sheet is not cut.
std::optional<std::string> CutSheet(std::string& xml) {
  constexpr std::string_view kOpen = "<sheetData>";
  constexpr std::string_view kClose = "</sheetData>";
  const std::string_view text = xml;
  const std::optional<ListCut> found = FindListCut(text, kOpen, "<row r=\"", kClose);
  if (!found) return std::nullopt;
  const auto [rows, cut, close] = *found;
  std::string_view before = text.substr(rows, cut - rows);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\n' ||
                             before.back() == '\r' || before.back() == '\t')) {
    before.remove_suffix(1);
  }
  if (!before.ends_with("</row>")) return std::nullopt;
  constexpr std::string_view kSheetStart = "<worksheet><sheetData>";
  constexpr std::string_view kSheetEnd = "</sheetData></worksheet>";
  std::string second;
  second.reserve(kSheetStart.size() + (close - cut) + kSheetEnd.size() + kParserGuard.size());
  second.append(kSheetStart).append(text.substr(cut, close - cut)).append(kSheetEnd);
  xml.erase(cut, close - cut);  // only what follows the rows is moved
  return second;
}

// The rows of a sheet's second half, kept to be handed on, each with the
// number formats noted while it was read; and why the reading stopped short.
struct RowsKept {
  struct Row {
    std::uint32_t number;
    std::vector<SheetCell> cells;
    std::vector<std::string> unfollowed;
  };
  std::vector<Row> rows;
  std::exception_ptr failure;
};

// When the second half may be read, and which columns are wanted by then:
// the visitor tells its width once it has seen the header, in the first
// half; a second half not begun by the end of the first is read after it.
class HalfStart {
 public:
  void Go(std::optional<std::uint32_t> width) { Tell(true, width); }
  void Stop() { Tell(false, std::nullopt); }
  // Whether to read, and the width (nullopt: every column).
  std::pair<bool, std::optional<std::uint32_t>> Wait() {
    std::unique_lock lock(mutex_);
    told_.wait(lock, [&] { return said_; });
    return {go_, width_};
  }
  bool Said() {
    const std::lock_guard lock(mutex_);
    return said_;
  }

 private:
  void Tell(bool go, std::optional<std::uint32_t> width) {
    const std::lock_guard lock(mutex_);
    if (said_) return;
    said_ = true;
    go_ = go;
    width_ = width;
    told_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable told_;
  bool said_ = false;
  bool go_ = false;
  std::optional<std::uint32_t> width_;
};

RowsKept ReadKept(std::string xml, const std::string& part, const std::vector<std::string>& shared,
                  const std::vector<NumberFormat>& formats, bool date1904,
                  std::optional<std::uint32_t> width, const std::atomic<bool>& stop) {
  RowsKept kept;
  std::vector<std::string> unfollowed;
  SheetVisitor keep;
  keep.row = [&](std::uint32_t row, std::vector<SheetCell>& cells) {
    if (stop.load()) return false;
    kept.rows.push_back({row, std::move(cells), std::move(unfollowed)});
    unfollowed.clear();
    return true;
  };
  keep.unfollowed = [&](const std::string& format) { unfollowed.push_back(format); };
  keep.width = width ? &*width : nullptr;
  try {
    SheetHandler handler(shared, formats, date1904, keep);
    ParseXml(std::move(xml), handler, part);
  } catch (const SheetHandler::Enough&) {
  } catch (...) {
    kept.failure = std::current_exception();
  }
  return kept;
}

}  // namespace

namespace {

// However the first half ends, the second is told: to stop, unless the
// first was read whole, and (not begun) not to begin.
struct SecondHalfTold {
  HalfStart& start;
  std::atomic<bool>& stop;
  bool read_whole = false;
  ~SecondHalfTold() {
    if (!read_whole) stop = true;
    start.Stop();
  }
};

// A sheet read in one go, handed on as it is read.
void ReadWhole(std::string xml, const std::string& part, const std::vector<std::string>& shared,
               const std::vector<NumberFormat>& formats, bool date1904, const SheetVisitor& visit) {
  SheetHandler handler(shared, formats, date1904, visit);
  try {
    ParseXml(std::move(xml), handler, part);
  } catch (const SheetHandler::Enough&) {
    // the rest of this sheet is not wanted
  }
}

// The second half's rows, handed on after the first half's (whose last row
// was `last_row`), then what ended its reading.
void HandOn(RowsKept& kept, std::uint32_t last_row, const SheetVisitor& visit) {
  if (!kept.rows.empty() && kept.rows.front().number <= last_row) {
    Damaged("its rows are out of order after row " + std::to_string(last_row));
  }
  for (RowsKept::Row& row : kept.rows) {
    for (const std::string& format : row.unfollowed) visit.unfollowed(format);
    if (!visit.row(row.number, row.cells)) return;
  }
  if (kept.failure) std::rethrow_exception(kept.failure);
}

}  // namespace

void ReadSheet(std::string xml, const std::string& part, const std::vector<std::string>& shared,
               const std::vector<NumberFormat>& formats, bool date1904, const SheetVisitor& visit,
               std::size_t halves_from) {
  std::optional<std::string> second_half;
  if (xml.size() >= halves_from) second_half = CutSheet(xml);
  if (!second_half) {
    ReadWhole(std::move(xml), part, shared, formats, date1904, visit);
    return;
  }
  const std::optional<std::uint32_t> width_before =
      visit.width != nullptr ? std::optional<std::uint32_t>(*visit.width) : std::nullopt;
  const auto width_now = [&] {
    return visit.width != nullptr ? std::optional<std::uint32_t>(*visit.width) : std::nullopt;
  };
  HalfStart start;
  std::atomic<bool> stop = false;
  RowsKept kept;
  bool kept_read = false;
  bool enough = false;  // the visitor wants no more of the sheet
  std::uint32_t last_row = 0;
  // The first half, handed on as it is read; the second half may begin once
  // the visitor's width is known (when it has none, at once). Whatever ends
  // the first half, the second is told: to stop, or (not begun) not to
  // begin, and then it is read after the first.
  const auto first_half = [&] {
    SecondHalfTold told{start, stop};
    SheetVisitor first = visit;
    first.row = [&](std::uint32_t row, std::vector<SheetCell>& cells) {
      last_row = row;
      const bool more = visit.row(row, cells);
      if (visit.width == nullptr || width_now() != width_before) start.Go(width_now());
      return more;
    };
    if (visit.width == nullptr) start.Go(std::nullopt);
    try {
      SheetHandler handler(shared, formats, date1904, first);
      ParseXml(std::move(xml), handler, part);
      told.read_whole = true;
    } catch (const SheetHandler::Enough&) {
      enough = true;
    }
  };
  const auto second_half_read = [&] {
    const auto [go, width] = start.Wait();
    if (!go) return;
    kept = ReadKept(std::move(*second_half), part, shared, formats, date1904, width, stop);
    kept_read = true;
  };
  base::BothAtOnce(first_half, second_half_read);
  if (enough) return;
  if (!kept_read) {
    kept = ReadKept(std::move(*second_half), part, shared, formats, date1904, width_now(), stop);
  }
  HandOn(kept, last_row, visit);
}

}  // namespace price_list::xlsx
