#pragma once

#include <QAbstractTableModel>
#include <array>
#include <memory>
#include <vector>

#include "toolkit/controls.h"

namespace toolkit::qt {

// The rows of a report list view. Rows handed over in one go stay with the
// source that made them and are turned into text only for the rows on the
// screen; rows added or edited one at a time are kept as texts.
class ResultsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 3;

  explicit ResultsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetHeaderText(int column, const QString& text);
  QString HeaderText(int column) const;
  void SetAlignment(int column, Qt::Alignment alignment);

  std::size_t Count() const { return source_ ? source_->Count() : rows_.size(); }
  ListRow Row(std::size_t position) const {
    return source_ ? source_->Row(position) : rows_[position];
  }
  void Clear();
  void InsertRow(std::size_t position, ListRow row);
  void AppendRows(std::shared_ptr<const ListRowSource> rows);
  void SetRowText(std::size_t position, std::string text);
  void AddSubItem(std::size_t position, std::string text);

 private:
  // Turns handed-over rows into kept texts, before one of them is edited.
  void KeepTexts();

  std::shared_ptr<const ListRowSource> source_;  // all rows, while none was edited
  std::vector<ListRow> rows_;                    // otherwise
  // How many cells after the row's own text each kept row has filled (0..2).
  std::vector<unsigned char> sub_items_filled_;
  std::array<QString, kColumns> headers_;
  std::array<Qt::Alignment, kColumns> alignments_{};
};

}  // namespace toolkit::qt
