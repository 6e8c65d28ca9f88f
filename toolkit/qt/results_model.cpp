#include "toolkit/qt/results_model.h"

namespace toolkit::qt {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {
  alignments_.fill(Qt::AlignLeft | Qt::AlignVCenter);
}

QString ResultsModel::Cell(const QModelIndex& index) const {
  return QString::fromStdString(rows_->Cell(static_cast<std::size_t>(index.row()), index.column()));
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
      return Cell(index);
    case Qt::ToolTipRole:
      // The description in full, for one too long for its column.
      if (index.column() == kColumns - 1) return Cell(index).trimmed();
      return {};
    case Qt::AccessibleTextRole:
      // A screen reader reads each cell's own value, without the layout's
      // blanks ("12.50"), and a row as its cells one after the other: a cell
      // answering the whole row had each row read three times.
      return Cell(index).trimmed();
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

void ResultsModel::Show(std::shared_ptr<const ListRowSource> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

}  // namespace toolkit::qt
