#include "search_window/result_rows.h"

namespace search_window {

namespace {
constexpr std::string_view kPartNumberIndent = "    ";
constexpr std::string_view kDescriptionIndent = "  ";
}  // namespace

ResultRows::ResultRows(std::shared_ptr<const product_db::RecordSnapshot> records)
    : records_(std::move(records)),
      part_number_(records_->RequireColumn("PartNumber")),
      list_price_(records_->RequireColumn("ListPrice")),
      description_(records_->RequireColumn("PartDescription")) {}

toolkit::ListRow ResultRows::Row(std::size_t index) const {
  toolkit::ListRow row;
  const std::string_view part_number = records_->Cell(index, part_number_).value_or("");
  const std::string_view description = records_->Cell(index, description_).value_or("");
  row.text.reserve(kPartNumberIndent.size() + part_number.size());
  row.text.append(kPartNumberIndent).append(part_number);
  row.sub_item1 = records_->Cell(index, list_price_).value_or("");
  row.sub_item2.reserve(kDescriptionIndent.size() + description.size());
  row.sub_item2.append(kDescriptionIndent).append(description);
  return row;
}

}  // namespace search_window
