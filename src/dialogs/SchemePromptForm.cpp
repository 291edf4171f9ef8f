/*
 * Builds a modal question box with a wrapping message above three choice buttons. Each button
 * records its number in Choice and accepts the dialog. Prepare sets the texts, hides unused
 * buttons and sizes the box to the wrapped message before the dialog is shown. showEvent resets
 * Choice, so a close without a button reads as 0.
 */
#include "dialogs/SchemePromptForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/BitmapButton.h"
#include "widgets/ScreenScale.h"

namespace lwb {

TSchemePromptForm::TSchemePromptForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SchemePromptForm");
  setWindowTitle("What to do?");
  // A fixed dialog without caption-bar buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  AdvPanel1 = new QWidget(this);
  AdvPanel1->setObjectName("AdvPanel1");
  LabelMessageText = new QLabel(AdvPanel1);
  LabelMessageText->setObjectName("LabelMessageText");
  // Scheme names come from files: shown as they are, never as markup.
  LabelMessageText->setTextFormat(Qt::PlainText);
  LabelMessageText->setWordWrap(true);
  LabelMessageText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  BitmapButtonFileScheme = new TBitmapButton("Use file's scheme", AdvPanel1);
  BitmapButtonFileScheme->setObjectName("BitmapButtonFileScheme");
  BitmapButtonListScheme = new TBitmapButton("Use scheme from list", AdvPanel1);
  BitmapButtonListScheme->setObjectName("BitmapButtonListScheme");
  BitmapButtonUpdate = new TBitmapButton("Update scheme list", AdvPanel1);
  BitmapButtonUpdate->setObjectName("BitmapButtonUpdate");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitmapButtonFileScheme);
  // Equal stretches between the buttons spread them across the panel, with the first at the left
  // and the third at the right.
  buttons->addStretch(1);
  buttons->addWidget(BitmapButtonListScheme);
  buttons->addStretch(1);
  buttons->addWidget(BitmapButtonUpdate);
  for (TBitmapButton* b : {BitmapButtonFileScheme, BitmapButtonListScheme, BitmapButtonUpdate}) {
    b->setMinimumSize(Scaled(104), Scaled(27));
    // Without auto-default a focused button does not become the dialog's default, so pressing
    // Enter alone does not pick a choice.
    b->setAutoDefault(false);
  }
  auto* panel = new QVBoxLayout(AdvPanel1);
  panel->setContentsMargins(Scaled(10), Scaled(10), Scaled(10), Scaled(10));
  panel->addWidget(LabelMessageText, 1);
  panel->addLayout(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(AdvPanel1);
  // The designed size, wider where the button texts need it.
  resize(std::max(Scaled(344), sizeHint().width()), Scaled(153));

  connect(BitmapButtonFileScheme, &QPushButton::clicked, this, &TSchemePromptForm::BitmapButtonFileSchemeClick);
  connect(BitmapButtonListScheme, &QPushButton::clicked, this, &TSchemePromptForm::BitmapButtonListSchemeClick);
  connect(BitmapButtonUpdate, &QPushButton::clicked, this, &TSchemePromptForm::BitmapButtonUpdateClick);
}

TSchemePromptForm::~TSchemePromptForm() = default;

void TSchemePromptForm::Prepare(const QString& caption, const QString& message, const QString& fileScheme,
                                const QString& listScheme, const QString& update) {
  setWindowTitle(caption);
  LabelMessageText->setText(message);
  const std::pair<TBitmapButton*, QString> buttons[] = {
      {BitmapButtonFileScheme, fileScheme}, {BitmapButtonListScheme, listScheme}, {BitmapButtonUpdate, update}};
  for (const auto& [button, text] : buttons) {
    button->setText(text);
    // A hidden button takes no room in the button row.
    button->setVisible(!text.isEmpty());
  }
  // The designed size, wider where the button texts need it and taller where the wrapped message does.
  const int w = std::max(Scaled(344), sizeHint().width());
  // The height is worked out from the panel's margins and spacing because the label wraps. Its
  // height depends on the width it gets, which is the dialog width less the left and right
  // margins.
  const QMargins m = AdvPanel1->layout()->contentsMargins();
  int buttonHeight = 0;
  for (const TBitmapButton* b : {BitmapButtonFileScheme, BitmapButtonListScheme, BitmapButtonUpdate})
    buttonHeight = std::max({buttonHeight, b->sizeHint().height(), b->minimumHeight()});
  const int needed = m.top() + LabelMessageText->heightForWidth(w - m.left() - m.right()) +
                     AdvPanel1->layout()->spacing() + buttonHeight + m.bottom();
  // Example at unit scale: with margins of 10, spacing 6, a message wrapping to 120 pixels and
  // buttons of 27, needed is 10+120+6+27+10 = 173, so the dialog grows past 153. A one-line
  // message keeps the designed height.
  resize(w, std::max(Scaled(153), needed));
}

void TSchemePromptForm::showEvent(QShowEvent* event) {
  // A choice of an earlier showing never answers this one.
  Choice = 0;
  QDialog::showEvent(event);
}

// The three handlers differ only in the number stored. accept() ends the dialog as Accepted for
// each of them, so the caller tells them apart by Choice alone.
void TSchemePromptForm::BitmapButtonFileSchemeClick() {
  Choice = 0;
  accept();
}

void TSchemePromptForm::BitmapButtonListSchemeClick() {
  Choice = 1;
  accept();
}

void TSchemePromptForm::BitmapButtonUpdateClick() {
  Choice = 2;
  accept();
}

}  // namespace lwb
