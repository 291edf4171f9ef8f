// Printing a document: on the default printer or a named one, with or without the print dialog.
#pragma once

#include <QString>

#include "reportengine/Document.h"

class QPrinter;
class QWidget;

namespace lwb::report {

struct PrintOptions {
  bool showDialog = false;  // the print dialog first (needs a display); else print at once
  QString printerName;      // empty: the default printer
  QWidget* parent = nullptr;
};

enum class PrintResult { Printed, Cancelled, NoPrinter, NoPages, Failed };

PrintResult PrintDocument(const Document& document, const PrintOptions& options, QString* error = nullptr);

// Prints on a printer set up by the caller (or a dialog), honouring its page range (1-based, 0 = all).
// Each page keeps its own paper size and orientation.
bool PrintOn(QPrinter& printer, const Document& document, QString* error = nullptr);

}  // namespace lwb::report
