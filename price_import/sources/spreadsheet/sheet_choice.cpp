/*
 * Decides which sheet of a workbook holds the price list while the reader streams the sheets once,
 * and forwards that sheet's rows. Names settles the sheet up front when --sheet, a Product sheet
 * or a lone sheet decides it. Otherwise Begin and Take search each sheet's rows for a header
 * naming a part-number column, holding the rows seen before it. After Choose, the chosen callback
 * hears the name, the held rows are forwarded first, and the next sheet gets kStop. The visitor's
 * callbacks capture this, so the object must outlive the reading; Finish runs afterwards.
 */
#include "price_import/sources/spreadsheet/sheet_choice.h"

#include "price_import/sources/table_source.h"
#include "product_db/product_schema.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// A cell becomes a value only when it has text and no problem, so error cells never help a row
// match as a header or show in the first-row list.
ReaderRecord AsRecord(std::uint32_t number, const std::vector<SheetCell>& cells) {
  ReaderRecord record;
  record.number = number;
  for (const SheetCell& cell : cells) {
    record.cells.push_back(cell.problem.empty() && !cell.text.empty()
                               ? ReaderCell{ReaderCell::State::kValue, cell.text, {}}
                               : ReaderCell{});
  }
  return record;
}

// Text of only whitespace is blank, but a problem cell counts, so a row of error values is still
// forwarded.
bool HasValue(const std::vector<SheetCell>& cells) {
  for (const SheetCell& cell : cells) {
    if (!cell.problem.empty() || cell.text.find_first_not_of(" \t\r\n") != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

SheetChoice::SheetChoice(const SourceOptions& options, Chosen chosen, Row row)
    : options_(options), chosen_(std::move(chosen)), row_(std::move(row)) {}

SheetVisitor SheetChoice::Visitor() {
  SheetVisitor visit;
  visit.names = [this](const std::vector<std::string>& names) { Names(names); };
  visit.sheet = [this](std::size_t index) { return Begin(index); };
  visit.row = [this](std::uint32_t row, std::vector<SheetCell>& cells) { return Take(row, cells); };
  // Readers read width_ through this pointer as they go, so the narrowing done by SawHeader
  // applies to the rows after the header.
  visit.width = &width_;
  return visit;
}

void SheetChoice::Names(const std::vector<std::string>& names) {
  names_ = names;
  first_rows_.assign(names.size(), "");
  // A lone sheet is taken, without a header search, even when it is not named Product.
  if (names.size() == 1 && options_.sheet.empty()) fixed_ = 0;  // the only choice
  // The first matching name wins: the Product match ignores ASCII case, while --sheet must match
  // exactly.
  for (std::size_t i = 0; i < names.size() && fixed_ == kNone; ++i) {
    if (options_.sheet.empty() ? text::EqualsIgnoringAsciiCase(names[i], product_db::kProductTable)
                               : names[i] == options_.sheet) {
      fixed_ = i;
    }
  }
  if (!options_.sheet.empty() && fixed_ == kNone) {
    std::string message = "it has no sheet named '" + options_.sheet + "'. Its sheets:";
    Question question{"It has no sheet named '" + options_.sheet + "'.",
                      "Which sheet holds the price list?",
                      {},
                      false};
    for (const std::string& name : names) {
      message += "\n  --sheet \"" + name + "\"";
      question.remedies.push_back({"'" + name + "'", {"--sheet", name}});
    }
    throw SourceError(message, std::move(question));
  }
}

SheetAction SheetChoice::Begin(std::size_t index) {
  // The per-sheet state is reset before the stop check, so every sheet starts at full width.
  held_.clear();
  header_seen_ = false;
  width_ = kMaxSheetColumns;
  if (chosen_yet_) return SheetAction::kStop;
  current_ = index;
  if (fixed_ != kNone) {
    // Sheets before the fixed one are skipped. At the fixed sheet Choose runs, so every later
    // sheet gets kStop.
    if (index < fixed_) return SheetAction::kSkip;
    Choose();
  }
  return SheetAction::kRead;
}

void SheetChoice::Choose() {
  chosen_yet_ = true;
  chosen_(names_[current_]);
}

bool SheetChoice::IsHeader(std::uint32_t row, const std::vector<SheetCell>& cells) const {
  // With header_row set, only that row number can be the header.
  if (options_.header_row != 0) {
    return row == options_.header_row &&
           NamesPartNumber(HeaderNames(AsRecord(row, cells)), options_.columns);
  }
  return NamesPartNumber(HeaderNames(AsRecord(row, cells)), options_.columns);
}

// Cells past the header's last named column feed nothing: the readers need
// not keep them (a row with a value in column XFD is read as fast as any).
void SheetChoice::SawHeader(const std::vector<SheetCell>& cells) {
  header_seen_ = true;
  // One past the last cell with text or a problem: cells A to D with text only in B and D give 4.
  std::uint32_t width = 0;
  for (std::uint32_t c = 0; c < cells.size(); ++c) {
    if (!cells[c].text.empty() || !cells[c].problem.empty()) width = c + 1;
  }
  width_ = width;
}

bool SheetChoice::Take(std::uint32_t row, std::vector<SheetCell>& cells) {
  if (chosen_yet_) {
    if (!HasValue(cells)) return true;
    // A fixed sheet is chosen before any row is seen, so its header is looked for here; only the
    // first match narrows the width.
    if (!header_seen_ && IsHeader(row, cells)) SawHeader(cells);
    row_(row, cells);
    return true;
  }
  if (!HasValue(cells)) return true;
  // Only each sheet's first non-blank row is kept, for Finish's list.
  if (first_rows_[current_].empty()) first_rows_[current_] = ShownCells(AsRecord(row, cells));
  if (!IsHeader(row, cells)) {
    held_.emplace_back(row, std::move(cells));
    // The search ends at the header row's number, or once kHeaderSearchRows non-blank rows are
    // held without a header.
    const bool past =
        options_.header_row != 0 ? row >= options_.header_row : held_.size() >= kHeaderSearchRows;
    if (past) held_.clear();
    return !past;  // no header here: on to the next sheet
  }
  Choose();
  SawHeader(cells);
  // The held rows go out in order before the header row, so the row callback sees the sheet from
  // its first non-blank row.
  for (auto& [number, held] : held_) row_(number, held);
  held_.clear();
  row_(row, cells);
  return true;
}

void SheetChoice::Finish() const {
  if (chosen_yet_) return;
  std::string message = "no sheet has a row naming a part-number column";
  message += options_.header_row != 0
                 ? " in row " + std::to_string(options_.header_row)
                 : " in its first " + std::to_string(kHeaderSearchRows) + " rows";
  // The substring from " in " reuses the row clause, for example " in row 3".
  Question question{
      "No sheet has a row whose name says part number" + message.substr(message.find(" in ")) + ".",
      "Which sheet holds the price list?",
      {},
      false};
  message += ". Its sheets, with the first row of each:";
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string first = first_rows_[i].empty() ? std::string("(empty)") : first_rows_[i];
    message += "\n  --sheet \"" + names_[i] + "\"   " + first;
    question.remedies.push_back({"'" + names_[i] + "': " + first, {"--sheet", names_[i]}});
  }
  message += "\nName the sheet that holds the price list with the --sheet shown beside it";
  throw SourceError(message, std::move(question));
}

}  // namespace price_list
