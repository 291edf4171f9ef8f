// The help panel filled with a change-log view: caption, title, versions combo and coloured text.
#pragma once

#include "ui/ChangeLog.h"

class QComboBox;
class QLabel;
class QTextEdit;
class QWidget;

namespace lwb {

struct HelpPanelControls {
  QWidget* Panel = nullptr;  // gets the caption as its window title
  QLabel* Title = nullptr;
  QLabel* ChangesSince = nullptr;
  QComboBox* Versions = nullptr;
  QTextEdit* Text = nullptr;
};

// Fills the controls from the view without firing the combo's change handler; the caret goes to the
// start of the text.
void FillHelpPanel(const HelpPanelControls& c, const changelog::View& view);

}  // namespace lwb
