/*
 * Gives the form only its name, its title and a screen-scaled size; it holds no controls.
 */
#include "dialogs/NYSDOTExportForm.h"

#include "widgets/ScreenScale.h"

namespace lwb {

TNYSDOTExportForm::TNYSDOTExportForm(QWidget* parent) : QDialog(parent) {
  setObjectName("NYSDOTExportForm");
  setWindowTitle("NYSDOT Data Export");
  resize(Scaled(521), Scaled(361));
}

TNYSDOTExportForm::~TNYSDOTExportForm() = default;

}  // namespace lwb
