/*
 * Builds the timestamp list frame and drives it. OpenData picks the study's oldest day chunk,
 * ShowDay processes that day again in the study and copies its hits into the table model, and the
 * day buttons step along the chunk list from the current chunk. The chunk pointer is trusted only
 * while the study's data generation equals the one ShowDay recorded; otherwise CurrentDay searches
 * the chunks again by the stored day start. ShowNoDay drops the pointer and disables both buttons.
 */
#include "views/FrameTimestampList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "views/TimestampTableModels.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Messages the model shows in place of rows.
const char kProcessing[] = "Processing, please wait...";
const char kNoData[] = "No data to display.";

}  // namespace

TFrameTimestampList::TFrameTimestampList(platform::UiServices& ui, QWidget* parent) : QFrame(parent), ui_(ui) {
  setObjectName("FrameTimestampList");
  model_ = new DayHitListModel(this);
  AdvStringGridTimestamps = NewListGrid("AdvStringGridTimestamps", model_,
                                        {{150, "DD-DD-DD-DD-DD-DD"}, {37, "Hose"}, {109, "0000000.00000"}}, this);
  AdvStringGridTimestamps->horizontalHeader()->setStretchLastSection(true);
  // The minimum width follows the grid's own column widths; the height is 300 scaled pixels.
  AdvStringGridTimestamps->setMinimumSize(ListGridWidth(AdvStringGridTimestamps), Scaled(300));

  ButtonPrevDay = new TBitmapButton("<< Previous Day", this);
  ButtonPrevDay->setObjectName("ButtonPrevDay");
  ButtonNextDay = new TBitmapButton("Next Day >>", this);
  ButtonNextDay->setObjectName("ButtonNextDay");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonPrevDay);
  buttons->addStretch(1);
  buttons->addWidget(ButtonNextDay);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Scaled(4), Scaled(4), Scaled(4), Scaled(4));
  layout->addWidget(AdvStringGridTimestamps, 1);
  layout->addLayout(buttons);

  connect(ButtonPrevDay, &QPushButton::clicked, this, [this] { ButtonPrevDayClick(); });
  connect(ButtonNextDay, &QPushButton::clicked, this, [this] { ButtonNextDayClick(); });
  // The frame starts empty with both day buttons disabled until OpenData is called.
  ShowNoDay();
}

TFrameTimestampList::~TFrameTimestampList() = default;

void TFrameTimestampList::ShowNoDay() {
  currentDay_ = nullptr;
  model_->SetMessage(kNoData);
  ButtonPrevDay->setEnabled(false);
  ButtonNextDay->setEnabled(false);
}

int TFrameTimestampList::OpenData(DeviceData* study) {
  study_ = study;
  // A null study is treated like a study without chunks, and both cases return 0.
  MEMORY_CHUNK_LLIST* first = study ? study->NewestChunk.Oldest() : nullptr;
  if (!first) {
    ShowNoDay();
    return 0;
  }
  ShowDay(first);
  return 0;
}

MEMORY_CHUNK_LLIST* TFrameTimestampList::CurrentDay() {
  if (!study_ || !currentDay_) return nullptr;
  if (study_->DataGeneration != generation_) {
    currentDay_ = nullptr;
    for (MEMORY_CHUNK_LLIST* c = study_->NewestChunk.Oldest(); c && !currentDay_; c = c->Newer)
      if (c->DayStart == dayKey_) currentDay_ = c;
    generation_ = study_->DataGeneration;
  }
  return currentDay_;
}

int TFrameTimestampList::ShowDay(MEMORY_CHUNK_LLIST* chunk) {
  if (!chunk || !study_) return 1;
  ui_.SetWaitCursor(true);
  // Fills the study's DayHits with this chunk's hits; the loop below copies them, so the model
  // holds no pointers into the study.
  study_->ProcessDay(nullptr, true, true, chunk->DayStart, chunk->StartCounter, chunk->Length, chunk->Start);
  model_->SetMessage(kProcessing);
  std::vector<DayHitListModel::Row> rows;
  rows.reserve(study_->DayHits.Size());
  for (const TIMESTAMP_DATA* h = study_->DayHits.Oldest(); h; h = h->Newer) rows.push_back({h->Time, h->Channel});
  // An empty day still sets its day buttons below, so the user can step past it.
  if (rows.empty())
    model_->SetMessage(kNoData);
  else
    model_->SetRows(std::move(rows));
  ButtonPrevDay->setEnabled(chunk->Older != nullptr);
  ButtonNextDay->setEnabled(chunk->Newer != nullptr);
  currentDay_ = chunk;
  dayKey_ = chunk->DayStart;
  // Read after ProcessDay, so a generation raised by that processing counts as already seen.
  generation_ = study_->DataGeneration;
  ui_.SetWaitCursor(false);
  return 0;
}

void TFrameTimestampList::ButtonPrevDayClick() {
  MEMORY_CHUNK_LLIST* day = CurrentDay();
  if (!day) {
    ShowNoDay();
    return;
  }
  // At the oldest day, Older is null and the same day is processed and shown again.
  ShowDay(day->Older ? day->Older : day);
}

void TFrameTimestampList::ButtonNextDayClick() {
  MEMORY_CHUNK_LLIST* day = CurrentDay();
  if (!day) {
    ShowNoDay();
    return;
  }
  ShowDay(day->Newer ? day->Newer : day);
}

}  // namespace lwb
