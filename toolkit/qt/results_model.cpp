#include "toolkit/qt/results_model.h"

#include "toolkit/runtime_error.h"

namespace toolkit::qt {

namespace {
const std::string& Cell(const ListRow& row, int column) {
  switch (column) {
    case 0:
      return row.text;
    case 1:
      return row.sub_item1;
    default:
      return row.sub_item2;
  }
}
}  // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {
  alignments_.fill(Qt::AlignLeft | Qt::AlignVCenter);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Count());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(
          Cell(Row(static_cast<std::size_t>(index.row())), index.column()));
    case Qt::ToolTipRole:
      // The description in full, for one too long for its column.
      if (index.column() == kColumns - 1) {
        return QString::fromStdString(Row(static_cast<std::size_t>(index.row())).sub_item2)
            .trimmed();
      }
      return {};
    case Qt::AccessibleTextRole: {
      // A screen reader reads the row whole, without the layout's blanks:
      // "AB-1234, 12.50, Hex nut".
      const ListRow row = Row(static_cast<std::size_t>(index.row()));
      QStringList cells;
      for (const std::string* cell : {&row.text, &row.sub_item1, &row.sub_item2})
        cells << QString::fromStdString(*cell).trimmed();
      return cells.join(QStringLiteral(", "));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignments_[static_cast<std::size_t>(index.column())]);
    default:
      return {};
  }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return headers_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(alignments_[static_cast<std::size_t>(section)]);
  }
  return {};
}

void ResultsModel::SetHeaderText(int column, const QString& text) {
  headers_[static_cast<std::size_t>(column)] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ResultsModel::HeaderText(int column) const {
  return headers_[static_cast<std::size_t>(column)];
}

void ResultsModel::SetAlignment(int column, Qt::Alignment alignment) {
  alignments_[static_cast<std::size_t>(column)] = alignment | Qt::AlignVCenter;
  emit headerDataChanged(Qt::Horizontal, column, column);
  if (Count() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void ResultsModel::Clear() {
  beginResetModel();
  source_.reset();
  rows_.clear();
  rows_.shrink_to_fit();
  sub_items_filled_.clear();
  sub_items_filled_.shrink_to_fit();
  endResetModel();
}

void ResultsModel::KeepTexts() {
  if (!source_) return;
  std::vector<ListRow> rows;
  rows.reserve(source_->Count());
  for (std::size_t i = 0; i < source_->Count(); ++i) rows.push_back(source_->Row(i));
  rows_ = std::move(rows);
  sub_items_filled_.assign(rows_.size(), 2);
  source_.reset();
}

void ResultsModel::InsertRow(std::size_t position, ListRow row) {
  KeepTexts();
  const int at = static_cast<int>(position);
  beginInsertRows(QModelIndex(), at, at);
  sub_items_filled_.resize(rows_.size(), 2);
  rows_.insert(rows_.begin() + at, std::move(row));
  sub_items_filled_.insert(sub_items_filled_.begin() + at, 0);
  endInsertRows();
}

void ResultsModel::AppendRows(std::shared_ptr<const ListRowSource> rows) {
  if (!rows || rows->Count() == 0) return;
  const int first = static_cast<int>(Count());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows->Count()) - 1);
  if (Count() == 0) {
    rows_.clear();
    sub_items_filled_.clear();
    source_ = std::move(rows);
  } else {
    KeepTexts();
    for (std::size_t i = 0; i < rows->Count(); ++i) rows_.push_back(rows->Row(i));
    sub_items_filled_.resize(rows_.size(), 2);
  }
  endInsertRows();
}

void ResultsModel::SetRowText(std::size_t position, std::string text) {
  KeepTexts();
  rows_[position].text = std::move(text);
  const QModelIndex cell = index(static_cast<int>(position), 0);
  emit dataChanged(cell, cell);
}

void ResultsModel::AddSubItem(std::size_t position, std::string text) {
  KeepTexts();
  sub_items_filled_.resize(rows_.size(), 2);
  unsigned char& filled = sub_items_filled_[position];
  if (filled >= 2) throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
  ++filled;
  (filled == 1 ? rows_[position].sub_item1 : rows_[position].sub_item2) = std::move(text);
  const QModelIndex cell = index(static_cast<int>(position), filled);
  emit dataChanged(cell, cell);
}

}  // namespace toolkit::qt
