// Table models of the timestamp views. A busy day holds some 180,000 hits, so the lists are views over
// the day's arrays: a model keeps only row indexes and makes each cell's text when it is shown.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "views/TimestampDay.h"

class QTableView;

namespace lwb {

// A read-only list grid over a model: whole rows selected, one fixed row height, columns of the given
// design widths, each widened where needed so that the longest text it shows (bytes, seconds) fits.
struct GridColumn {
  int Width;
  const char* Widest = "";
};
QTableView* NewListGrid(const char* name, QAbstractItemModel* model, std::initializer_list<GridColumn> columns,
                        QWidget* parent);
// The width of all columns and the vertical scroll bar.
int ListGridWidth(const QTableView* grid);

// Rows of hits of all channels: the counter bytes, the channel letter and the seconds since the study
// start. With MarkFilteredOut, rows of hits that dwell filtering removed are red.
class HitRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  HitRowsModel(QStringList headers, bool markFilteredOut, QObject* parent = nullptr);

  // Shows the given entries of day.Merged (the day must outlive the rows or be replaced by SetRows).
  void SetRows(const TimestampDay* day, std::vector<uint32_t> mergedRows);
  void Clear() { SetRows(nullptr, {}); }
  // The hit of a row.
  const DayHit& HitOfRow(int row) const;
  int ChannelOfRow(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList headers_;
  bool markFilteredOut_;
  const TimestampDay* day_ = nullptr;
  std::vector<uint32_t> rows_;
};

// Rows of vehicles: class, lane digit, speed as stored, axle spacings in cm joined by ",".
class VehicleRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit VehicleRowsModel(QObject* parent = nullptr);
  // Shows the given entries of day.Vehicles.
  void SetRows(const TimestampDay* day, std::vector<uint32_t> vehicleRows);
  void Clear() { SetRows(nullptr, {}); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TimestampDay* day_ = nullptr;
  std::vector<uint32_t> rows_;
};

// Every decoded hit of one day in memory order ("Bytes", "Hose", "Time (secs)"), or a single row
// whose first cell carries a message.
class DayHitListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Row {
    TimestampValue Time;
    uint8_t Channel = 0;
  };
  explicit DayHitListModel(QObject* parent = nullptr);
  void SetRows(std::vector<Row> rows);
  void SetMessage(const QString& message);
  const std::vector<Row>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<Row> rows_;
  QString message_;
};

}  // namespace lwb
