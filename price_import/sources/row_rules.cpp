#include "price_import/sources/row_rules.h"

#include "product_db/product_schema.h"
#include "text/text_fold.h"

namespace price_list {

int JoinLines(SourceRow& row) {
  int joined = 0;
  for (std::optional<std::string>& value : row.values) {
    if (!value || value->find_first_of("\r\n") == std::string::npos) continue;
    std::string one_line;
    bool in_break = false;
    for (const char c : *value) {
      const bool line_break = c == '\r' || c == '\n';
      if (line_break && !in_break) one_line.push_back(' ');
      if (!line_break) one_line.push_back(c);
      in_break = line_break;
    }
    *value = std::move(one_line);
    ++joined;
  }
  return joined;
}

int TrimBlanks(SourceRow& row) {
  int trimmed = 0;
  for (std::optional<std::string>* value : {&row.PartNumber(), &row.ListPrice()}) {
    if (!*value) continue;
    std::string& text = **value;
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string kept =
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (kept.size() != text.size()) {
      text = kept;
      ++trimmed;
    }
  }
  return trimmed;
}

std::optional<std::string> RowProblem(const SourceRow& row) {
  if (row.problem) return row.problem;
  if (!row.PartNumber() || row.PartNumber()->empty()) return "PartNumber is empty";
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    if (!row.values[i]) continue;
    const product_db::ProductColumn& column = product_db::kProductColumns[i];
    // Other programs end a text at a NUL, and another control character
    // would garble a row of the list and of what Copy pastes (line breaks
    // are joined before this); a tab is kept (Copy's lines are tab-free by
    // layout, not by value, and tabs are common in descriptions).
    for (const char c : *row.values[i]) {
      const auto b = static_cast<unsigned char>(c);
      if ((b < 0x20 && c != '\t') || b == 0x7F) {
        const std::string name = b == 0      ? "a NUL byte"
                                 : c == '\n' ? "a line break"
                                 : c == '\r' ? "a carriage return"
                                             : "control character " + std::to_string(b);
        return std::string(column.name) + " holds " + name + " (remove it in the source)";
      }
    }
    // A text has no more characters than bytes: only a long one is counted.
    if (row.values[i]->size() <= column.max_characters) continue;
    const std::size_t characters = text::CountCharacters(*row.values[i]);
    if (characters > column.max_characters) {
      return std::string(column.name) + " has " + std::to_string(characters) +
             " characters; at most " + std::to_string(column.max_characters) + " fit";
    }
  }
  return std::nullopt;
}

}  // namespace price_list
