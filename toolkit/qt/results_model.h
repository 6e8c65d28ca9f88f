#pragma once

#include <QAbstractTableModel>
#include <array>
#include <vector>

#include "toolkit/controls.h"

namespace toolkit::qt {

// The rows of a report list view: three texts per row, held once as UTF-8
// and turned into QStrings only for the rows on screen, so a million rows
// cost one vector, not a million widget items.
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

  const std::vector<ListRow>& Rows() const { return rows_; }
  void Clear();
  void InsertRow(std::size_t position, ListRow row);
  void AppendRows(std::vector<ListRow> rows);
  void SetRowText(std::size_t position, std::string text);
  void AddSubItem(std::size_t position, std::string text);

 private:
  std::vector<ListRow> rows_;
  // How many cells after the row's own text each row has filled (0..2); only
  // rows built one cell at a time need it, so it is kept beside the rows.
  std::vector<unsigned char> sub_items_filled_;
  std::array<QString, kColumns> headers_;
  std::array<Qt::Alignment, kColumns> alignments_{};
};

}  // namespace toolkit::qt
