/*
 * Supplies the results list's cell texts from a shared record snapshot, looking up the three field
 * positions by name once, in the constructor.
 */
#include "search_window/result_rows.h"

#include "product_db/product_schema.h"

namespace search_window {

namespace {
constexpr std::string_view kPartNumberIndent = "    ";
constexpr std::string_view kDescriptionIndent = "  ";
}  // namespace

ResultRows::ResultRows(std::shared_ptr<const product_db::RecordSnapshot> records)
    : records_(std::move(records)),
      part_number_(records_->RequireColumn(product_db::kPartNumber.name)),
      list_price_(records_->RequireColumn(product_db::kListPrice.name)),
      description_(records_->RequireColumn(product_db::kPartDescription.name)) {}

std::string ResultRows::Cell(std::size_t row, int column) const {
  // A field with no value shows as empty text.
  const auto value = [&](std::size_t field) { return records_->Cell(row, field).value_or(""); };
  std::string text;
  switch (column) {
    case 0:
      // Column 0 is the part number, indented by four blanks.
      text.append(kPartNumberIndent).append(value(part_number_));
      break;
    case 1:
      text = value(list_price_);
      break;
    // Any column other than 0 and 1 gets the description.
    default:
      text.append(kDescriptionIndent).append(value(description_));
      break;
  }
  return text;
}

}  // namespace search_window
