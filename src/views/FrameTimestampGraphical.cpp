/*
 * Shows one day of a study's timestamps as a chart, with hit rows per channel and vehicle and
 * cluster rows per lane, next to three lists of what the visible time window holds: filtered hits,
 * raw hits and vehicles. OpenData takes the study and loads its oldest day chunk through LoadDay,
 * which processes that day into day_ and sets dayStart_. BuildWindow then clamps the window start,
 * turns the window's hits, vehicles and clusters into pixel marks and spans, and fills the list
 * models. The Chart paint box renders those marks into chart_ when Qt paints. Zoom, scroll bar,
 * jump box and day buttons all lead back to BuildWindow, and each user handler first calls
 * CheckStudy, which reloads the same day when the study's DataGeneration differs from the one
 * saved at load.
 */
#include "views/FrameTimestampGraphical.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "views/TimestampTableModels.h"
#include "views/TimestampViewHost.h"
#include "widgets/Named.h"
#include "widgets/ScreenScale.h"

namespace lwb {

// The chart's paint box: it paints the frame's bitmap and passes its mouse and size to the frame.
class TFrameTimestampGraphical::Chart : public QWidget {
 public:
  // Mouse tracking makes move events arrive with no button held, so hover hints work. The
  // opaque-paint flag tells Qt that paintEvent covers the widget itself, so no background is
  // erased first.
  Chart(TFrameTimestampGraphical* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName("PaintBoxVehicles");
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // Renders chart_ afresh on every paint, then copies it to the widget. White is painted only when
  // no picture has been made yet, for example before the widget has any size.
  void paintEvent(QPaintEvent*) override {
    // A study changed under the view is loaded again after this paint, never inside it.
    frame_->QueueReloadIfStale();
    frame_->RenderChart();
    QPainter p(this);
    if (frame_->chart_.isNull())
      p.fillRect(rect(), Qt::white);
    else
      p.drawImage(0, 0, frame_->chart_);
  }
  // The frame rebuilds the window's marks for the new width, because every mark is stored as pixel
  // columns.
  void resizeEvent(QResizeEvent*) override { frame_->PanelAllGraphicsResize(); }
  // The mouse position is truncated to whole pixels before hit testing.
  void mouseMoveEvent(QMouseEvent* e) override {
    frame_->PaintBoxVehiclesMouseMove(static_cast<int>(e->position().x()),
                                      static_cast<int>(e->position().y()));
  }

 private:
  TFrameTimestampGraphical* frame_;
};

namespace {

// The longest texts of the hit lists: six counter bytes and seconds of a long study.
const char kBytes[] = "DD-DD-DD-DD-DD-DD";
const char kSeconds[] = "0000000.00000";

// Seconds typed into a box: a conversion error, or a number that is no finite value, is 0.
double TypedSeconds(const QString& text) {
  // The C locale is tried first, then the user's locale; for example "12,5" fails the first and
  // gives 12.5 in a locale with a decimal comma. Text that parses in neither, such as an empty
  // box, gives 0.
  bool ok = false;
  double v = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) v = QLocale().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

// The models are made before BuildControls because the list grids are bound to them there, and
// EmptyView runs after it because it clears labels and buttons that BuildControls creates. The
// models are parented to the frame, so Qt deletes them with it.
TFrameTimestampGraphical::TFrameTimestampGraphical(platform::UiServices& ui, QWidget* parent)
    : QFrame(parent), ui_(ui) {
  setObjectName("FrameTimestampGraphical");
  rawModel_ = new HitRowsModel({"Bytes", "", "Time (secs)"}, true, this);
  filteredModel_ = new HitRowsModel({"Bytes", "", "Time (secs)"}, false, this);
  vehicleModel_ = new VehicleRowsModel(this);
  BuildControls();
  EmptyView();
}

// CloseFrame drops the marks and the picture, hides any hint and marks the frame closed.
TFrameTimestampGraphical::~TFrameTimestampGraphical() {
  CloseFrame();
}

void TFrameTimestampGraphical::BuildControls() {
  // Information bar: zoom, jump box, list switch, and the window's times at its bottom corners.
  PanelInfo = Named<QFrame>("PanelInfo", this);
  ComboBoxTimePerScreen = new QComboBox(PanelInfo);
  ComboBoxTimePerScreen->setObjectName("ComboBoxTimePerScreen");
  // Each entry shows the zoom's label and carries its zoom index as item data; the zoom handlers
  // read that data, not the row number.
  for (const ZoomChoice& z : OfferedZooms()) ComboBoxTimePerScreen->addItem(z.Label, z.Index);
  EditGoto = new QLineEdit(PanelInfo);
  EditGoto->setObjectName("EditGoto");
  EditGoto->setFixedWidth(Scaled(90));
  ButtonGoto = Named<QPushButton>("ButtonGoto", PanelInfo, "Jump To");
  CheckBoxShowTimestampLists = new QCheckBox("Show Timestamp List(s)", PanelInfo);
  CheckBoxShowTimestampLists->setObjectName("CheckBoxShowTimestampLists");
  CheckBoxShowTimestampLists->setChecked(true);
  LabelScreenStartTime = Named<QLabel>("LabelScreenStartTime", PanelInfo, "");
  LabelScreenStopTime = Named<QLabel>("LabelScreenStopTime", PanelInfo, "");
  LabelScreenStopTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* controlsRow = new QHBoxLayout;
  controlsRow->addWidget(Named<QLabel>(nullptr, PanelInfo, "Zoom:"));
  controlsRow->addWidget(ComboBoxTimePerScreen);
  controlsRow->addWidget(Named<QLabel>(nullptr, PanelInfo, "per screen"));
  controlsRow->addSpacing(Scaled(16));
  controlsRow->addWidget(EditGoto);
  controlsRow->addWidget(ButtonGoto);
  controlsRow->addStretch(1);
  controlsRow->addWidget(CheckBoxShowTimestampLists);
  auto* timesRow = new QHBoxLayout;
  timesRow->addWidget(LabelScreenStartTime);
  timesRow->addStretch(1);
  timesRow->addWidget(LabelScreenStopTime);
  auto* infoLayout = new QVBoxLayout(PanelInfo);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addLayout(controlsRow);
  infoLayout->addLayout(timesRow);

  // The chart and its time bar.
  PanelAllGraphics = Named<QFrame>("PanelAllGraphics", this);
  PanelGraphics = Named<QFrame>("PanelGraphics", PanelAllGraphics);
  PaintBoxVehicles = new Chart(this, PanelGraphics);
  PaintBoxVehicles->setMinimumSize(Scaled(200), Scaled(215));
  PaintBoxVehicles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ScrollBarTime = new QScrollBar(Qt::Horizontal, PanelGraphics);
  ScrollBarTime->setObjectName("ScrollBarTime");
  // As a desktop scroll bar: it takes the focus by click and Tab, and then the arrow keys and Page
  // Up/Down move the window by its small and large changes.
  ScrollBarTime->setFocusPolicy(Qt::StrongFocus);
  // The filter swaps the meaning of the Left and Right keys on this bar; see eventFilter.
  ScrollBarTime->installEventFilter(this);
  auto* graphicsLayout = new QVBoxLayout(PanelGraphics);
  graphicsLayout->setContentsMargins(0, 0, 0, 0);
  graphicsLayout->setSpacing(0);
  graphicsLayout->addWidget(PaintBoxVehicles, 1);
  graphicsLayout->addWidget(ScrollBarTime);

  // The playback bar. Nothing plays video here: its two buttons stay disabled, so that none of them
  // looks as if it had done something.
  PanelSideProfile = Named<QFrame>("PanelSideProfile", PanelAllGraphics);
  PanelPlaybackControls = Named<QFrame>("PanelPlaybackControls", PanelSideProfile);
  StaticTextPlayTime = Named<QLabel>("StaticTextPlayTime", PanelPlaybackControls, "00:00:00.000");
  ButtonSyncTimes = Named<QPushButton>("ButtonSyncTimes", PanelPlaybackControls, "Sync Times");
  ButtonSyncTimes->setToolTip(
      "Left-click the timestamp that matches the video time, then click this button.");
  EditSyncTimes = new QLineEdit(PanelPlaybackControls);
  EditSyncTimes->setObjectName("EditSyncTimes");
  ButtonJumpTo = Named<QPushButton>("ButtonJumpTo", PanelPlaybackControls, "Jump To");
  EditJumpTo = new QLineEdit(PanelPlaybackControls);
  EditJumpTo->setObjectName("EditJumpTo");
  for (QWidget* w : {static_cast<QWidget*>(ButtonSyncTimes), static_cast<QWidget*>(EditSyncTimes),
                     static_cast<QWidget*>(ButtonJumpTo), static_cast<QWidget*>(EditJumpTo)})
    w->setEnabled(false);
  EditSyncTimes->setFixedWidth(Scaled(90));
  EditJumpTo->setFixedWidth(Scaled(90));
  auto* playLayout = new QHBoxLayout(PanelPlaybackControls);
  playLayout->setContentsMargins(0, 0, 0, 0);
  playLayout->addWidget(StaticTextPlayTime);
  playLayout->addSpacing(Scaled(12));
  playLayout->addWidget(ButtonSyncTimes);
  playLayout->addWidget(EditSyncTimes);
  playLayout->addSpacing(Scaled(12));
  playLayout->addWidget(ButtonJumpTo);
  playLayout->addWidget(EditJumpTo);
  playLayout->addStretch(1);
  auto* sideLayout = new QVBoxLayout(PanelSideProfile);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(PanelPlaybackControls);

  auto* allLayout = new QVBoxLayout(PanelAllGraphics);
  allLayout->setContentsMargins(0, 0, 0, 0);
  allLayout->addWidget(PanelInfo);
  allLayout->addWidget(PanelGraphics, 1);
  allLayout->addWidget(PanelSideProfile);

  // The lists, one shown at a time.
  PanelDataDetails = Named<QFrame>("PanelDataDetails", this);
  ComboBoxDataType = new QComboBox(PanelDataDetails);
  ComboBoxDataType->setObjectName("ComboBoxDataType");
  ComboBoxDataType->addItems({"Timestamps, After Filtering", "Timestamps, Raw", "Vehicles"});
  // Row 1 is the raw list, which matches the two other grids being hidden below.
  ComboBoxDataType->setCurrentIndex(1);
  AdvStringGridRawTimestamps = NewListGrid("AdvStringGridRawTimestamps", rawModel_,
                                           {{120, kBytes}, {20, "D"}, {82, kSeconds}}, PanelDataDetails);
  AdvStringGridFilteredTimestamps = NewListGrid("AdvStringGridFilteredTimestamps", filteredModel_,
                                                {{120, kBytes}, {20, "D"}, {82, kSeconds}}, PanelDataDetails);
  AdvStringGridVehicles = NewListGrid("AdvStringGridVehicles", vehicleModel_,
                                      {{28, "Cla"}, {28, "Dir"}, {28, "Spd"}, {138}}, PanelDataDetails);
  AdvStringGridFilteredTimestamps->hide();
  AdvStringGridVehicles->hide();
  auto* detailsLayout = new QVBoxLayout(PanelDataDetails);
  detailsLayout->setContentsMargins(0, 0, 0, 0);
  detailsLayout->addWidget(ComboBoxDataType);
  detailsLayout->addWidget(AdvStringGridRawTimestamps, 1);
  detailsLayout->addWidget(AdvStringGridFilteredTimestamps, 1);
  detailsLayout->addWidget(AdvStringGridVehicles, 1);
  // The filtered grid has the same columns as the raw grid, so the wider of the raw and vehicle
  // grids fits all three.
  PanelDataDetails->setFixedWidth(
      std::max(ListGridWidth(AdvStringGridRawTimestamps), ListGridWidth(AdvStringGridVehicles)));

  // Day buttons and Close.
  PanelButtons = Named<QFrame>("PanelButtons", this);
  ButtonPrevDay = Named<QPushButton>("ButtonPrevDay", PanelButtons, "<< Prev Day");
  ButtonNextDay = Named<QPushButton>("ButtonNextDay", PanelButtons, "Next Day >>");
  LabelDayStart = Named<QLabel>("LabelDayStart", PanelButtons, "");
  ButtonClose = Named<QPushButton>("ButtonClose", PanelButtons, "Close");
  auto* buttonsLayout = new QHBoxLayout(PanelButtons);
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  buttonsLayout->addWidget(ButtonPrevDay);
  buttonsLayout->addWidget(ButtonNextDay);
  buttonsLayout->addSpacing(Scaled(12));
  buttonsLayout->addWidget(Named<QLabel>(nullptr, PanelButtons, "Current day:"));
  buttonsLayout->addWidget(LabelDayStart);
  buttonsLayout->addStretch(1);
  buttonsLayout->addWidget(ButtonClose);

  auto* body = new QHBoxLayout;
  body->addWidget(PanelAllGraphics, 1);
  body->addWidget(PanelDataDetails);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Scaled(4), Scaled(4), Scaled(4), Scaled(4));
  layout->addLayout(body, 1);
  layout->addWidget(PanelButtons);

  // Only what a user does runs the handlers; code sets the controls under signal blockers.
  connect(ComboBoxTimePerScreen, &QComboBox::activated, this, [this] { ComboBoxTimePerScreenChange(); });
  connect(ScrollBarTime, &QScrollBar::valueChanged, this, [this] { ScrollBarTimeChange(); });
  connect(ButtonPrevDay, &QPushButton::clicked, this, [this] { ButtonPrevDayClick(); });
  connect(ButtonNextDay, &QPushButton::clicked, this, [this] { ButtonNextDayClick(); });
  connect(ButtonGoto, &QPushButton::clicked, this, [this] { ButtonGotoClick(); });
  connect(ComboBoxDataType, &QComboBox::activated, this, [this] { ComboBoxDataTypeChange(); });
  connect(CheckBoxShowTimestampLists, &QCheckBox::clicked, this,
          [this] { CheckBoxShowTimestampListsClick(); });
  // With a host set, the host's close handler runs in place of CloseFrame.
  connect(ButtonClose, &QPushButton::clicked, this, [this] {
    if (host_)
      host_->FrameTimestampGraphical1ButtonCloseClick();
    else
      ButtonCloseClick();
  });
  // The chart's wheel and leave events reach eventFilter through this filter.
  PaintBoxVehicles->installEventFilter(this);
}

// ---- opening and loading ----

void TFrameTimestampGraphical::EmptyView() {
  // Resets everything shown for a day but leaves dayKey_ and hasDayKey_ as they are, so ReloadDay
  // can still look for the same day after the study changes again.
  day_.Clear();
  dayLoaded_ = false;
  currentDay_ = nullptr;
  ClearLists();
  ClearMarks();
  LabelDayStart->clear();
  LabelScreenStartTime->clear();
  LabelScreenStopTime->clear();
  ButtonPrevDay->setEnabled(false);
  ButtonNextDay->setEnabled(false);
  PaintBoxVehicles->update();
}

void TFrameTimestampGraphical::ClearMarks() {
  // Each vector is emptied per channel or lane, and each hit range is reset to an empty range.
  for (auto& m : hitMarks_) m.clear();
  for (auto& m : vehicleMarks_) m.clear();
  for (auto& m : clusterMarks_) m.clear();
  for (auto& s : vehicleSpans_) s.clear();
  for (auto& s : clusterSpans_) s.clear();
  for (auto& r : hitRanges_) r = {};
}

void TFrameTimestampGraphical::ClearLists() {
  rawModel_->Clear();
  filteredModel_->Clear();
  vehicleModel_->Clear();
}

// Returns -1 without a study, 1 when the study has no day chunk, 2 when its first day has no hits,
// and 0 otherwise. Clearing hasDayKey_ first means a reload before any day is loaded finds
// nothing.
int TFrameTimestampGraphical::OpenData(DeviceData* study) {
  study_ = study;
  open_ = true;
  hasDayKey_ = false;
  SetHint(false);
  EmptyView();
  // A new study starts at "15 Min" from its first day's midnight, also when it has nothing to show.
  {
    QSignalBlocker block(ComboBoxTimePerScreen);
    ComboBoxTimePerScreen->clear();
    for (const ZoomChoice& z : OfferedZooms()) ComboBoxTimePerScreen->addItem(z.Label, z.Index);
    ComboBoxTimePerScreen->setCurrentIndex(0);
  }
  // ApplySecondsPerScreen below only sets the scroll ranges here, because EmptyView has just
  // cleared dayLoaded_.
  zoomIndex_ = OfferedZooms()[0].Index;
  secondsPerScreen_ = ZoomSecondsPerScreen(zoomIndex_);
  paintWidth_ = PaintBoxVehicles->width() - 1;
  paintHeight_ = PaintBoxVehicles->height() - 1;
  {
    QSignalBlocker block(ScrollBarTime);
    ScrollBarTime->setValue(0);
  }
  ApplySecondsPerScreen(secondsPerScreen_);
  if (!study) return -1;
  // Saving the generation even when the study has no chunk keeps CheckStudy from reloading until
  // the study really changes.
  generation_ = study->DataGeneration;
  // The oldest chunk is the study's first day.
  MEMORY_CHUNK_LLIST* first = study->NewestChunk.Oldest();
  if (!first) return 1;
  LoadDay(first);
  BuildWindow(dayStart_);
  return study->DayHits.Empty() ? 2 : 0;
}

// Returns 1 and changes nothing without a chunk or a study. dayStart_ is the chunk day's midnight
// counted in seconds from the study start; a study starting at 06:00 and a chunk of its second day
// give 18 h, which is 64800 s. When the processed day has hits, dayStart_ and the label move to
// the midnight of the first hit's day.
int TFrameTimestampGraphical::LoadDay(MEMORY_CHUNK_LLIST* chunk) {
  if (!chunk || !study_) return 1;
  ui_.SetWaitCursor(true);
  const KMDateTime studyStart = DeviceDateToDateTime(study_->Status.StudyStart);
  LabelDayStart->setText(QString::fromStdString(chunk->DayStart.FormatShortDate()));
  dayStart_ = chunk->DayStart.StartOfDay().SecondsSince(studyStart);
  // ProcessDay fills the study's day lists from the chunk's counter range, and day_ then takes
  // them, so the study's DayHits describe this day afterwards.
  study_->ProcessDay(nullptr, study_->Layout.IsVolumeOnly(), false, chunk->DayStart, chunk->StartCounter,
                     chunk->Length, chunk->Start);
  day_.TakeFromStudy(*study_);
  if (const TIMESTAMP_DATA* first = study_->DayHits.Oldest()) {
    const KMDateTime firstTime = studyStart.AddSeconds(first->Time.Seconds());
    dayStart_ = firstTime.StartOfDay().SecondsSince(studyStart);
    LabelDayStart->setText(QString::fromStdString(firstTime.FormatShortDate()));
  }
  // Each day button is enabled only when a neighbouring chunk exists in that direction.
  ButtonPrevDay->setEnabled(chunk->Older != nullptr);
  ButtonNextDay->setEnabled(chunk->Newer != nullptr);
  currentDay_ = chunk;
  dayKey_ = chunk->DayStart;
  hasDayKey_ = true;
  dayLoaded_ = true;
  // The generation read after processing is kept, so CheckStudy does not reload the day just
  // loaded.
  generation_ = study_->DataGeneration;
  ui_.SetWaitCursor(false);
  return 0;
}

// Returns whether a day is loaded, so handlers skip their work after the day has vanished from the
// study.
bool TFrameTimestampGraphical::CheckStudy() {
  if (study_ && open_ && study_->DataGeneration != generation_) ReloadDay();
  return dayLoaded_;
}

// The zero-delay timer runs the reload from the event loop after this paint ends. reloadQueued_
// keeps at most one reload pending, and the lambda is tied to this frame, so Qt drops it if the
// frame is deleted first.
void TFrameTimestampGraphical::QueueReloadIfStale() {
  if (!study_ || !open_ || reloadQueued_ || study_->DataGeneration == generation_) return;
  reloadQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    reloadQueued_ = false;
    CheckStudy();
  });
}

// The chunk is found again by its day key, walking from oldest to newest, rather than through
// currentDay_. The old window start is kept, and BuildWindow clamps it into the reloaded day.
void TFrameTimestampGraphical::ReloadDay() {
  MEMORY_CHUNK_LLIST* found = nullptr;
  if (hasDayKey_)
    for (MEMORY_CHUNK_LLIST* c = study_->NewestChunk.Oldest(); c && !found; c = c->Newer)
      if (c->DayStart == dayKey_) found = c;
  if (!found) {
    // The day is gone; it is looked for again when the study changes next.
    SetHint(false);
    EmptyView();
    // Saving the generation stops further searches until the study's DataGeneration moves again.
    generation_ = study_->DataGeneration;
    return;
  }
  const double start = windowStart_;
  LoadDay(found);
  BuildWindow(start);
}

// ---- the window ----

int TFrameTimestampGraphical::ChartWidth() const {
  return PaintBoxVehicles->width();
}

float TFrameTimestampGraphical::Scale() const {
  return ScreenScale;
}

// Model 8 changes how hits are drawn and described; the flag goes to AppendHitMarks and HitHint.
bool TFrameTimestampGraphical::Model8() const {
  return study_ && study_->Header.ModelNumber == 8;
}

// For a 900 s screen on a 900 px chart this is 1000 ms per pixel. The width floor of 1 avoids a
// division by zero.
double TFrameTimestampGraphical::MsPerPixel() const {
  return secondsPerScreen_ * 1000.0 / std::max(ChartWidth(), 1);
}

// The ranges are set first, so BuildWindow clamps the current start against the new maximum.
void TFrameTimestampGraphical::ApplySecondsPerScreen(double secondsPerScreen) {
  SetScrollRanges(secondsPerScreen);
  if (dayLoaded_) BuildWindow(windowStart_);
}

// Scroll positions count tenths of a second from dayStart_. The maximum leaves one screen's worth
// of positions at the end; a 900 s screen gives a page step of 9000 and a single step of 4500,
// half a screen. The bar is hidden while zoomIndex_ is 0 or less.
void TFrameTimestampGraphical::SetScrollRanges(double secondsPerScreen) {
  secondsPerScreen_ = secondsPerScreen;
  QSignalBlocker block(ScrollBarTime);
  const double m = kDayScrollPositions - secondsPerScreen_ * 10;
  const int max = std::max(0, static_cast<int>(m));
  if (ScrollBarTime->value() > max) ScrollBarTime->setValue(max);
  ScrollBarTime->setMinimum(0);
  ScrollBarTime->setMaximum(max);
  ScrollBarTime->setPageStep(static_cast<int>(secondsPerScreen_ * 10));
  ScrollBarTime->setSingleStep(static_cast<int>(secondsPerScreen_ * 10 * 0.5));
  ScrollBarTime->setVisible(zoomIndex_ > 0);
}

// Returns -1 and leaves the marks untouched when no day is loaded. A non-finite start becomes the
// day start. Otherwise the start is clamped between dayStart_ and the time at the scroll bar's
// maximum, so the window never starts past the last scroll position.
int TFrameTimestampGraphical::BuildWindow(double start) {
  if (!dayLoaded_ || !study_) return -1;
  // The window lies inside the day as far as the scroll bar reaches, and starts exactly where asked.
  const double first = dayStart_;
  const double last = dayStart_ + ScrollBarTime->maximum() * 0.1;
  if (!std::isfinite(start)) start = first;
  start = std::max(first, std::min(start, last));
  windowStart_ = start;
  windowEnd_ = start + secondsPerScreen_;
  {
    QSignalBlocker block(ScrollBarTime);
    // ScrollPosOfTime gives milliseconds and the bar counts tenths of a second; a start 90.05 s
    // after dayStart_ gives 90050 ms, which is position 900.
    ScrollBarTime->setValue(ScrollPosOfTime(start) / 100);
  }
  LabelScreenStartTime->setText(QString::fromStdString(WindowStartTime().FormatTimeHMS(":")));
  LabelScreenStopTime->setText(QString::fromStdString(WindowEndTime().FormatTimeHMS(":")));

  ClearMarks();
  const int width = ChartWidth();
  // With no width the lists are emptied too, so they never show a window the chart does not.
  if (width < 1) {
    // A chart with no width (its panel is minimised) shows nothing and builds nothing.
    ClearLists();
    PaintBoxVehicles->update();
    return -1;
  }
  // ChartScale maps seconds to pixel columns for this window and width, and also takes the unit's
  // dwell.
  const ChartScale scale(windowStart_, secondsPerScreen_, width, study_->Status.UnitDwell);
  const bool model8 = Model8();
  // Hit ranges are found for every channel the layout has, up to the day's channel count, but
  // marks are made only for the first kChannelsDrawn channels.
  const int hoseCount = std::clamp<int>(study_->Layout.HoseCount, 0, TimestampDay::kChannels);
  for (int ch = 0; ch < hoseCount; ++ch) {
    hitRanges_[ch] = day_.HitsIn(ch, windowStart_, windowEnd_);
    if (ch < kChannelsDrawn) AppendHitMarks(day_.Hits[ch], hitRanges_[ch], scale, model8, hitMarks_[ch]);
  }

  // Lists of the window's hits: all of them, and those that dwell filtering kept.
  const IndexRange merged = day_.MergedIn(windowStart_, windowEnd_);
  std::vector<uint32_t> rawRows(merged.Size());
  std::iota(rawRows.begin(), rawRows.end(), static_cast<uint32_t>(merged.First));
  std::vector<uint32_t> keptRows;
  keptRows.reserve(rawRows.size());
  for (uint32_t r : rawRows)
    if (!day_.HitOf(day_.Merged[r]).FilteredOut) keptRows.push_back(r);
  rawModel_->SetRows(&day_, std::move(rawRows));
  filteredModel_->SetRows(&day_, std::move(keptRows));

  const IndexRange vehicles = day_.VehiclesIn(windowStart_, windowEnd_);
  std::vector<uint32_t> vehicleRows(vehicles.Size());
  std::iota(vehicleRows.begin(), vehicleRows.end(), static_cast<uint32_t>(vehicles.First));
  for (std::size_t i = vehicles.First; i < vehicles.Last; ++i) {
    const DayVehicle& v = day_.Vehicles[i];
    // Lane numbers start at 1, so lane 1 fills slot 0. A vehicle's span runs from its first A hit
    // to its last B hit, while a cluster's span uses A hits only.
    vehicleSpans_[v.Lane - 1].push_back({i, scale.X(v.FirstOnA), scale.X(v.LastOnB)});
  }
  vehicleModel_->SetRows(&day_, std::move(vehicleRows));
  // Cluster spans are kept for every lane, for hover, but marks are made only for the first
  // kLanesDrawn lanes.
  for (int lane = 0; lane < TimestampDay::kLanes; ++lane) {
    const IndexRange clusters = day_.ClustersIn(lane, windowStart_, windowEnd_);
    for (std::size_t i = clusters.First; i < clusters.Last; ++i) {
      const DayCluster& c = day_.Clusters[lane][i];
      clusterSpans_[lane].push_back({i, scale.X(c.FirstOnA), scale.X(c.LastOnA)});
    }
  }
  // One buffer is reused for every lane and kind, and cleared before each use.
  std::vector<std::pair<int, int>> spans;
  for (int lane = 0; lane < kLanesDrawn; ++lane) {
    spans.clear();
    for (const Span& s : vehicleSpans_[lane]) spans.emplace_back(s.Left, s.Right);
    AppendSpanMarks(spans, kVehicleRgb, vehicleMarks_[lane]);
    spans.clear();
    for (const Span& s : clusterSpans_[lane]) spans.emplace_back(s.Left, s.Right);
    AppendSpanMarks(spans, kClusterRgb, clusterMarks_[lane]);
  }
  PaintBoxVehicles->update();
  return 0;
}

// With t = 1000 and a 900 s screen, the window starts at 550.
void TFrameTimestampGraphical::CenterOnTime(double t) {
  BuildWindow(t - secondsPerScreen_ * 0.5);
}

// Keeps time t under pixel x: with a 900 s screen on 900 px and x = 300, the window starts at t -
// 300.
void TFrameTimestampGraphical::KeepTimeAtPixel(int x, double t) {
  BuildWindow(t - x * secondsPerScreen_ / std::max(ChartWidth(), 1));
}

KMDateTime TFrameTimestampGraphical::WindowStartTime() const {
  if (!study_) return KMDateTime();
  return DeviceDateToDateTime(study_->Status.StudyStart).AddSeconds(windowStart_);
}

KMDateTime TFrameTimestampGraphical::WindowEndTime() const {
  if (!study_) return KMDateTime();
  return DeviceDateToDateTime(study_->Status.StudyStart).AddSeconds(windowEnd_);
}

// Rounds the offset from dayStart_ to whole milliseconds, half up for positive offsets. Values
// beyond int, and NaN, become INT_MIN or INT_MAX instead of overflowing the cast.
int TFrameTimestampGraphical::ScrollPosOfTime(double t) const {
  const double ms = std::trunc((t - dayStart_) * 1000 + 0.5);
  if (!(ms > INT_MIN)) return INT_MIN;
  if (!(ms < INT_MAX)) return INT_MAX;
  return static_cast<int>(ms);
}

// Inverse of the scroll scale: position 900 is dayStart_ + 90 s.
double TFrameTimestampGraphical::TimeOfScrollPos(int position) const {
  return dayStart_ + position * 0.1;
}

double TFrameTimestampGraphical::TimeOfPixel(int x) const {
  return windowStart_ + x * secondsPerScreen_ / std::max(ChartWidth(), 1);
}

// ---- painting ----

void TFrameTimestampGraphical::RenderChart() {
  // painting_ stops a nested render. The image is reallocated only when the chart's size changes
  // and is otherwise cleared and reused. Row names are drawn in grey, centred in their scaled
  // rows, before the marks, so marks cover them.
  if (painting_) return;
  const int w = ChartWidth();
  const int h = PaintBoxVehicles->height();
  if (w < 1 || h < 1) return;
  painting_ = true;
  if (chart_.size() != QSize(w, h)) chart_ = QImage(w, h, QImage::Format_RGB32);
  chart_.fill(Qt::white);
  const float s = Scale();
  const auto& rows = TimestampRows();
  {
    QPainter p(&chart_);
    QFont font("Arial");
    font.setPointSize(8);
    p.setFont(font);
    p.setPen(QColor(192, 192, 192));
    const int textHeight = QFontMetrics(font).boundingRect("X").height();
    for (const ROW_DEFINITION& row : rows) {
      const int y = static_cast<int>((row.Top + row.Height * 0.5) * s - textHeight / 2);
      p.drawText(QRect(4, y, w, textHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                 QString::fromStdString(row.Name));
    }
  }
  // The marks go straight into the picture's rows.
  auto fill = [&](const std::vector<ChartMark>& marks, const ROW_DEFINITION& row) {
    // Each mark is clipped to the image columns and to the row's pixel band, which is clipped to
    // the image height.
    const RowPixels rp = RowPixelsOf(row, s);
    const int top = std::max(rp.Top, 0);
    const int bottom = std::min(rp.Bottom, h);
    for (int y = top; y < bottom; ++y) {
      // A Format_RGB32 scan line holds one QRgb per pixel; the alpha byte is forced to 0xFF.
      auto* line = reinterpret_cast<QRgb*>(chart_.scanLine(y));
      for (const ChartMark& m : marks) {
        const int l = std::max(m.Left, 0);
        const int r = std::min(m.Right, w);
        if (l < r) std::fill(line + l, line + r, 0xFF000000u | m.Rgb);
      }
    }
  };
  for (int ch = 0; ch < kChannelsDrawn; ++ch) fill(hitMarks_[ch], rows[kHitRowOfChannel[ch]]);
  for (int lane = 0; lane < kLanesDrawn; ++lane) {
    fill(vehicleMarks_[lane], rows[kVehicleRowOfLane[lane]]);
    fill(clusterMarks_[lane], rows[kClusterRowOfLane[lane]]);
  }
  painting_ = false;
}

void TFrameTimestampGraphical::PanelAllGraphicsResize() {
  // The stored sizes are one less than the widget's. The window is rebuilt only while a day is
  // loaded and the frame is open.
  paintWidth_ = PaintBoxVehicles->width() - 1;
  paintHeight_ = PaintBoxVehicles->height() - 1;
  if (dayLoaded_ && open_) BuildWindow(windowStart_);
}

void TFrameTimestampGraphical::CloseFrame() {
  ClearMarks();
  chart_ = QImage();
  SetHint(false);
  // Clearing open_ stops both CheckStudy and QueueReloadIfStale from reloading; study_ is kept.
  open_ = false;
}

// ---- navigation ----

void TFrameTimestampGraphical::ComboBoxTimePerScreenChange() {
  // The zoom is applied even when no day is loaded; then only the scroll ranges change. Item data
  // that is not valid gives zoom index 0.
  CheckStudy();
  const QVariant data = ComboBoxTimePerScreen->currentData();
  zoomIndex_ = data.isValid() ? data.toInt() : 0;
  ApplySecondsPerScreen(ZoomSecondsPerScreen(zoomIndex_));
}

void TFrameTimestampGraphical::ScrollBarTimeChange() {
  if (!CheckStudy()) return;
  BuildWindow(TimeOfScrollPos(ScrollBarTime->value()));
}

// Returns 1 after loading the next day and 0 when there is none. It does not build a window; the
// button handlers build from the new day's start.
int TFrameTimestampGraphical::NextDay() {
  if (!CheckStudy() || !currentDay_ || !currentDay_->Newer) return 0;
  LoadDay(currentDay_->Newer);
  return 1;
}

int TFrameTimestampGraphical::PrevDay() {
  if (!CheckStudy() || !currentDay_ || !currentDay_->Older) return 0;
  LoadDay(currentDay_->Older);
  return 1;
}

void TFrameTimestampGraphical::ButtonPrevDayClick() {
  if (PrevDay()) BuildWindow(dayStart_);
}

void TFrameTimestampGraphical::ButtonNextDayClick() {
  if (NextDay()) BuildWindow(dayStart_);
}

// The typed value is seconds from the study start, the same scale as windowStart_. The window is
// centred on it and then clamped into the day, so a blank box lands on the day start.
void TFrameTimestampGraphical::ButtonGotoClick() {
  if (!CheckStudy()) return;
  CenterOnTime(TypedSeconds(EditGoto->text()));
}

// The target is clamped to the first and last offered zoom indexes, so a step beyond either end
// does nothing. The time under the mouse is read before the scale changes. A target with no combo
// entry shows the combo's first entry.
void TFrameTimestampGraphical::ZoomStep(int steps, const QPoint& globalPos) {
  if (!CheckStudy()) return;
  const int lowest = OfferedZooms().front().Index;
  const int highest = OfferedZooms().back().Index;
  const int target = std::clamp(zoomIndex_ + steps, lowest, highest);
  if (target == zoomIndex_) return;
  const QPoint pos = PaintBoxVehicles->mapFromGlobal(globalPos);
  const double t = TimeOfPixel(pos.x());
  {
    QSignalBlocker block(ComboBoxTimePerScreen);
    ComboBoxTimePerScreen->setCurrentIndex(std::max(0, ComboBoxTimePerScreen->findData(target)));
  }
  zoomIndex_ = target;
  // One build: around the mouse when it is over the chart, else from the window start.
  const bool inside = PaintBoxVehicles->rect().contains(pos);
  SetScrollRanges(ZoomSecondsPerScreen(target));
  if (inside)
    KeepTimeAtPixel(pos.x(), t);
  else
    BuildWindow(windowStart_);
}

// One notch down steps the zoom index down by one.
void TFrameTimestampGraphical::FrameMouseWheelDown(const QPoint& globalPos) {
  ZoomStep(-1, globalPos);
}

// One notch up steps the zoom index up by one.
void TFrameTimestampGraphical::FrameMouseWheelUp(const QPoint& globalPos) {
  ZoomStep(1, globalPos);
}

// Leftovers carry over between events: three touchpad deltas of 40 make one step, and -250 makes
// -2 steps and keeps -10.
void TFrameTimestampGraphical::wheelEvent(QWheelEvent* event) {
  // Notches of 120; a touchpad's small steps add up to one.
  wheelDelta_ += event->angleDelta().y();
  const int steps = wheelDelta_ / 120;
  wheelDelta_ -= steps * 120;
  if (steps != 0) ZoomStep(steps, event->globalPosition().toPoint());
  event->accept();
}

// Returning true consumes the handled key or wheel event. A Leave event is still passed on after
// the hint is hidden.
bool TFrameTimestampGraphical::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBarTime && event->type() == QEvent::KeyPress) {
    // Right is later in time, Left earlier (Qt's scroll bar turns them round); Page Up/Down as Qt has them.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
      ScrollBarTime->triggerAction(key == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                        : QAbstractSlider::SliderSingleStepSub);
      return true;
    }
  }
  if (watched == PaintBoxVehicles && event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == PaintBoxVehicles && event->type() == QEvent::Leave) {
    // The hint belongs to the chart; it goes when the mouse leaves it.
    if (hintShown_) QToolTip::hideText();
  }
  return QFrame::eventFilter(watched, event);
}

// ---- hover ----

void TFrameTimestampGraphical::SetHint(bool shown, const std::string& text) {
  // The text is kept only while a hint is shown.
  hintShown_ = shown;
  hintText_ = shown ? text : std::string();
  if (!shown) QToolTip::hideText();
}

// Rows are tested in order, hit rows first, then vehicle rows, then cluster rows, and the first
// row under y wins. The loose test uses the scaled row edges; a hint needs the stricter pixel
// band, and outside it the hint is hidden.
void TFrameTimestampGraphical::PaintBoxVehiclesMouseMove(int x, int y) {
  if (!CheckStudy()) return;
  const float s = Scale();
  const auto& rows = TimestampRows();
  auto over = [&](int row) { return rows[row].Top * s <= y && y <= (rows[row].Top + rows[row].Height) * s; };
  int kind = 0, index = -1;
  for (int ch = 0; ch < kChannelsDrawn && index < 0; ++ch)
    if (over(kHitRowOfChannel[ch])) kind = ROW_DEFINITION::kHits, index = ch;
  for (int lane = 0; lane < kLanesDrawn && index < 0; ++lane)
    if (over(kVehicleRowOfLane[lane])) kind = ROW_DEFINITION::kVehicles, index = lane;
  for (int lane = 0; lane < kLanesDrawn && index < 0; ++lane)
    if (over(kClusterRowOfLane[lane])) kind = ROW_DEFINITION::kClusters, index = lane;
  if (index < 0) return;  // between the rows the hint stays as it is

  const int row = kind == ROW_DEFINITION::kHits       ? kHitRowOfChannel[index]
                  : kind == ROW_DEFINITION::kVehicles ? kVehicleRowOfLane[index]
                                                      : kClusterRowOfLane[index];
  const RowPixels rp = RowPixelsOf(rows[row], s);
  std::string hint;
  if (y >= rp.Top && y < rp.Bottom && ChartWidth() >= 1) {
    if (kind == ROW_DEFINITION::kHits) {
      const ChartScale scale(windowStart_, secondsPerScreen_, ChartWidth(), study_->Status.UnitDwell);
      // HitAtColumn gives -1 when no hit of this channel's window range falls at column x.
      const long hit = HitAtColumn(day_.Hits[index], hitRanges_[index], scale, x);
      if (hit >= 0) hint = HitHint(day_.Hits[index][static_cast<std::size_t>(hit)], Model8());
    } else {
      const auto& spans = kind == ROW_DEFINITION::kVehicles ? vehicleSpans_[index] : clusterSpans_[index];
      for (const Span& sp : spans) {
        // The search stops at the first span starting right of the mouse, so it relies on the
        // spans being in left-to-right order.
        if (sp.Left > x) break;
        if (x < sp.Right) {
          hint = kind == ROW_DEFINITION::kVehicles
                     ? VehicleHint(day_.Vehicles[sp.Index])
                     : ClusterHint(day_.Clusters[index][sp.Index], study_->Settings.Metric != 0);
          break;
        }
      }
    }
  }
  if (hint.empty()) {
    SetHint(false);
    return;
  }
  SetHint(true, hint);
  // Windows line breaks become plain ones and a trailing break is dropped; the tip stays up for 30
  // s unless the mouse leaves the chart.
  QString shown = QString::fromStdString(hint).replace("\r\n", "\n");
  if (shown.endsWith('\n')) shown.chop(1);
  QToolTip::showText(PaintBoxVehicles->mapToGlobal(QPoint(x, y)), shown, PaintBoxVehicles, QRect(), 30000);
}

// ---- lists and closing ----

void TFrameTimestampGraphical::ComboBoxDataTypeChange() {
  // Index 0 is the filtered list, 1 the raw list and 2 the vehicles, in the combo's item order.
  const int i = ComboBoxDataType->currentIndex();
  if (i < 0 || i > 2) return;
  AdvStringGridFilteredTimestamps->setVisible(i == 0);
  AdvStringGridRawTimestamps->setVisible(i == 1);
  AdvStringGridVehicles->setVisible(i == 2);
}

void TFrameTimestampGraphical::CheckBoxShowTimestampListsClick() {
  // Hiding the panel lets the chart take its width.
  PanelDataDetails->setVisible(CheckBoxShowTimestampLists->isChecked());
}

// Without a host, closing only clears this frame's state; the widget itself stays.
void TFrameTimestampGraphical::ButtonCloseClick() {
  CloseFrame();
}

}  // namespace lwb
