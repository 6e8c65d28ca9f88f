#pragma once

#include <QAbstractTableModel>
#include <array>
#include <memory>

#include "toolkit/controls.h"

namespace toolkit::qt {

// The rows of a report list view: a read-only model over one row source,
// which turns a cell into text only when the view shows it.
class ResultsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = ListRowSource::kColumns;

  explicit ResultsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetHeaderText(int column, const QString& text);
  QString HeaderText(int column) const;
  void SetAlignment(int column, Qt::Alignment alignment);

  std::size_t Count() const { return rows_ ? rows_->Count() : 0; }
  ListRow Row(std::size_t row) const { return rows_->Row(row); }
  // Shows `rows` (none for nullptr) in place of what was shown.
  void Show(std::shared_ptr<const ListRowSource> rows);

 private:
  QString Cell(const QModelIndex& index) const;

  std::shared_ptr<const ListRowSource> rows_;
  std::array<QString, kColumns> headers_;
  std::array<Qt::Alignment, kColumns> alignments_{};
};

}  // namespace toolkit::qt
