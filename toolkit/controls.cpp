/*
 * ListItem holds only an index into its ListItems and forwards every read and write there.
 */
#include "toolkit/controls.h"

#include "toolkit/runtime_error.h"

namespace toolkit {

std::string ListItem::Text() const { return items_->Row(index_).text; }
void ListItem::SetText(const std::string& text) { items_->SetRowText(index_, text); }
bool ListItem::Selected() const { return items_->RowSelected(index_); }
void ListItem::AddSubItem(const std::string& text) { items_->AddRowSubItem(index_, text); }

std::string ListItem::SubItemText(int n) const {
  const ListRow row = items_->Row(index_);
  // Sub-items are numbered from 1; any n other than 1 or 2 raises index out of bounds.
  if (n == 1) return row.sub_item1;
  if (n == 2) return row.sub_item2;
  throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
}

ListItem ListItems::Item(long index) {
  Row(index);  // raises for a position out of range
  return ListItem(*this, index);
}

}  // namespace toolkit
