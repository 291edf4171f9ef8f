/*
 * Builds the read-only list grids of the timestamp views and the three table models behind them.
 * HitRowsModel and VehicleRowsModel keep a pointer to a TimestampDay plus a vector of indexes into
 * its Merged or Vehicles arrays, and make each cell's text in data() only when it is asked for.
 * DayHitListModel instead owns its rows, or shows a single message row when it has none. Every
 * SetRows or SetMessage wraps its change in beginResetModel and endResetModel, so attached views
 * drop their old rows before they read the new ones. The helpers in the unnamed namespace format
 * cells and answer header queries for all three models.
 */
#include "views/TimestampTableModels.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

QString CounterText(const TimestampValue& t) {
  return QString::fromStdString(t.RawCounterText(6, "-"));
}
// Channel 0 gives "A", 1 gives "B", 3 gives "D".
QString ChannelLetter(int channel) {
  return QString(QChar('A' + channel));
}
QString SecondsText(const TimestampValue& t) {
  return QString::fromStdString(ListSecondsText(t.Seconds()));
}
// Only horizontal display-role headers whose section lies inside the list get text. Vertical
// headers (which NewListGrid hides) and every other role get an empty QVariant.
QVariant Header(const QStringList& headers, int section, Qt::Orientation orientation, int role) {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= headers.size())
    return {};
  return headers[section];
}

}  // namespace

QTableView* NewListGrid(const char* name, QAbstractItemModel* model,
                        std::initializer_list<GridColumn> columns, QWidget* parent) {
  auto* grid = Named<QTableView>(name, parent);
  grid->setModel(model);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font's line height plus 4 pixels and is fixed, so every row has the same
  // height.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  int col = 0;
  for (const GridColumn& c : columns) {
    // Each column gets the larger of its scaled design width and its Widest sample's pixel width
    // plus 12. For example, if Scaled gives 60 and the sample measures 70 pixels, the column is 82
    // wide.
    const int fit = grid->fontMetrics().horizontalAdvance(QString::fromLatin1(c.Widest)) + 12;
    grid->setColumnWidth(col++, std::max(Scaled(c.Width), fit));
  }
  return grid;
}

int ListGridWidth(const QTableView* grid) {
  // Sums both frame edges, the vertical scroll bar's hinted width and every model column.
  int w = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < grid->model()->columnCount(); ++c) w += grid->columnWidth(c);
  return w;
}

// ---- hits of the graphical view ----

HitRowsModel::HitRowsModel(QStringList headers, bool markFilteredOut, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), markFilteredOut_(markFilteredOut) {}

// A null day also empties the row list, so rowCount is 0 and data() never follows day_. Otherwise
// each index must lie inside day->Merged.
void HitRowsModel::SetRows(const TimestampDay* day, std::vector<uint32_t> mergedRows) {
  beginResetModel();
  day_ = day;
  rows_ = day ? std::move(mergedRows) : std::vector<uint32_t>();
  endResetModel();
}

// Two lookups: the row picks an index into Merged, and that DayHitRef picks Hits[Channel][Index].
// There is no bounds check, so row must be below rowCount.
const DayHit& HitRowsModel::HitOfRow(int row) const {
  return day_->HitOf(day_->Merged[rows_[static_cast<std::size_t>(row)]]);
}

int HitRowsModel::ChannelOfRow(int row) const {
  return day_->Merged[rows_[static_cast<std::size_t>(row)]].Channel;
}

int HitRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HitRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant HitRowsModel::data(const QModelIndex& index, int role) const {
  // Rows at or past rowCount return nothing before any array is read.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const DayHit& hit = HitOfRow(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0:
        return CounterText(hit.Time);
      case 1:
        return ChannelLetter(ChannelOfRow(index.row()));
      case 2:
        return SecondsText(hit.Time);
      default:
        return {};
    }
  }
  // The red brush covers every column of a filtered-out hit, and only when the model was built
  // with markFilteredOut.
  if (role == Qt::BackgroundRole && markFilteredOut_ && hit.FilteredOut) return QBrush(Qt::red);
  return {};
}

QVariant HitRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(headers_, section, orientation, role);
}

// ---- vehicles of the graphical view ----

VehicleRowsModel::VehicleRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void VehicleRowsModel::SetRows(const TimestampDay* day, std::vector<uint32_t> vehicleRows) {
  beginResetModel();
  day_ = day;
  rows_ = day ? std::move(vehicleRows) : std::vector<uint32_t>();
  endResetModel();
}

int VehicleRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VehicleRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant VehicleRowsModel::data(const QModelIndex& index, int role) const {
  // Only the display role is answered, so vehicle rows never get a background.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const DayVehicle& v = day_->Vehicles[rows_[static_cast<std::size_t>(index.row())]];
  switch (index.column()) {
    case 0:
      return QString::number(v.Class);
    case 1:
      // The digit is '0' plus the lane, so lanes 1 to 4 give "1" to "4".
      return QString(QChar('0' + v.Lane));
    case 2:
      return QString::number(v.Speed);
    case 3: {
      QStringList spacings;
      // It shows AxleCount minus 1 spacings, pads missing entries with 0 and reads each as
      // unsigned 16-bit. For example, AxleCount 3 with spacings {300, -1} gives "300,65535".
      // AxleCount 0 or 1 gives an empty cell.
      for (int k = 0; k + 1 < v.AxleCount; ++k)
        spacings << QString::number(static_cast<uint16_t>(
            static_cast<std::size_t>(k) < v.AxleSpacings.size() ? v.AxleSpacings[k] : 0));
      return spacings.join(',');
    }
    default:
      return {};
  }
}

QVariant VehicleRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const QStringList headers = {"Cla", "Dir", "Spd", "Axle Spacings"};
  return Header(headers, section, orientation, role);
}

// ---- the timestamp list ----

DayHitListModel::DayHitListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Setting rows drops any message, so the message shows only until the next SetRows.
void DayHitListModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  message_.clear();
  endResetModel();
}

void DayHitListModel::SetMessage(const QString& message) {
  beginResetModel();
  rows_.clear();
  message_ = message;
  endResetModel();
}

int DayHitListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // With no rows, the table has one row for a non-empty message and none otherwise, so
  // SetMessage("") leaves it empty.
  return rows_.empty() ? (message_.isEmpty() ? 0 : 1) : static_cast<int>(rows_.size());
}

int DayHitListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant DayHitListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  // The message row fills column 0 only; the other two cells stay empty.
  if (rows_.empty()) return index.column() == 0 ? QVariant(message_) : QVariant();
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return CounterText(r.Time);
    case 1:
      return ChannelLetter(r.Channel);
    case 2:
      return SecondsText(r.Time);
    default:
      return {};
  }
}

QVariant DayHitListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const QStringList headers = {"Bytes", "Hose", "Time (secs)"};
  return Header(headers, section, orientation, role);
}

}  // namespace lwb
