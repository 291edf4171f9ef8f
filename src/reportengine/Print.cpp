/*
 * Sends a document to a printer. PrintDocument finds the default or named printer, may let the
 * print dialog change it, and passes the set-up printer to PrintOn. PrintOn paints each page in
 * the chosen range through RenderPage, giving each page its own layout. Results come back as a
 * PrintResult, with a message in *error when one is passed.
 */
#include "reportengine/Print.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>

#include "reportengine/Render.h"

namespace lwb::report {

bool PrintOn(QPrinter& printer, const Document& document, QString* error) {
  if (document.PageCount() == 0) {
    if (error) *error = QStringLiteral("The report has no pages.");
    return false;
  }
  int first = 0;
  int last = document.PageCount() - 1;
  // The printer's page numbers are 1-based and 0 means unset. For example, fromPage 2 and toPage 5
  // on a 3-page report give first 1 and last 2; a toPage of 0 prints through to the last page.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::clamp(printer.fromPage() - 1, 0, last);
    if (printer.toPage() > 0) last = std::clamp(printer.toPage() - 1, first, last);
  }
  // Full-page mode puts the painter's origin at the paper's corner, which RenderPage expects. The
  // first page's layout has to be set before begin() opens the device.
  printer.setFullPage(true);
  printer.setPageLayout(PageLayoutOf(document.PageAt(first).Setup()));
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = QStringLiteral("The printer \"%1\" cannot be opened.").arg(printer.printerName());
    return false;
  }
  // Dots per millimetre come from the printer's own resolution, so fonts made for the printer and
  // item positions agree.
  const double dpm = printer.resolution() / 25.4;
  for (int i = first; i <= last; ++i) {
    if (i > first) {
      // Each page's paper is set before newPage(), so it applies to the page that is starting.
      printer.setPageLayout(PageLayoutOf(document.PageAt(i).Setup()));
      if (!printer.newPage()) {
        painter.end();
        if (error) *error = QStringLiteral("Printing stopped at page %1.").arg(i + 1);
        return false;
      }
    }
    RenderPage(painter, document.PageAt(i), dpm);
  }
  if (!painter.end()) {
    if (error) *error = QStringLiteral("The printer did not take the document.");
    return false;
  }
  return true;
}

PrintResult PrintDocument(const Document& document, const PrintOptions& options, QString* error) {
  if (document.PageCount() == 0) {
    if (error) *error = QStringLiteral("The report has no pages.");
    return PrintResult::NoPages;
  }
  QPrinterInfo info = options.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(options.printerName);
  // When the dialog is shown, a missing printer is not an error, because the user can still pick
  // one there.
  if (info.isNull() && !options.showDialog) {
    if (error) {
      *error = options.printerName.isEmpty()
                   ? QStringLiteral("No printer is installed.")
                   : QStringLiteral("There is no printer \"%1\".").arg(options.printerName);
    }
    return PrintResult::NoPrinter;
  }
  auto owned = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                             : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  QPrinter& printer = *owned;
  printer.setDocName(document.title.isEmpty() ? QStringLiteral("Larkspur Workbook") : document.title);
  printer.setCreator(document.creator);
  if (options.showDialog) {
    QPrintDialog dialog(&printer, options.parent);
    // Keeps the dialog's page range within the report's pages.
    dialog.setMinMax(1, document.PageCount());
    if (dialog.exec() != QDialog::Accepted) return PrintResult::Cancelled;
  }
  return PrintOn(printer, document, error) ? PrintResult::Printed : PrintResult::Failed;
}

}  // namespace lwb::report
