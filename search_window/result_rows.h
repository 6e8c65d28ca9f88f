#pragma once

#include <memory>

#include "product_db/record_snapshot.h"
#include "toolkit/controls.h"

namespace search_window {

// The results list's rows for the records of a search:
//   own text    four blanks and PartNumber       "    AB-1234"
//   first cell  ListPrice as stored              "12.50"
//   second cell two blanks and PartDescription   "  Hex nut"
// A field holding no value shows as empty text. The fields are found by name
// once; a record set without one of them is the engine's "Item not found".
class ResultRows : public toolkit::ListRowSource {
 public:
  explicit ResultRows(std::shared_ptr<const product_db::RecordSnapshot> records);
  std::size_t Count() const override { return records_->Count(); }
  std::string Cell(std::size_t row, int column) const override;

 private:
  std::shared_ptr<const product_db::RecordSnapshot> records_;
  std::size_t part_number_;
  std::size_t list_price_;
  std::size_t description_;
};

}  // namespace search_window
