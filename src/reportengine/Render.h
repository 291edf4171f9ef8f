// Painting documents: one renderer for PDF files, printers, page pictures and the preview.
// PDF output and page pictures need no display (QT_QPA_PLATFORM=offscreen will do).
#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QString>

#include "reportengine/Document.h"

namespace lwb::report {

// The paper of a page (size matched to the standard sizes, such as Letter), with no margins: pages are
// painted from the paper's corner.
QPageLayout PageLayoutOf(const PageSetup& setup);

// Paints one page with the painter's origin at the paper's top-left corner; dotsPerMM converts
// millimetres to the painter's units. The painter's device resolution should match dotsPerMM * 25.4
// (fonts take their size from it).
void RenderPage(QPainter& painter, const Page& page, double dotsPerMM);

// Writes the document as a PDF file (fonts embedded; title, author, subject and creator in the document
// information and in the XMP metadata). The old file is replaced only once the new one is complete.
// False with a message in *error when the document has no pages or the file cannot be written.
bool WritePdf(const Document& document, const QString& path, QString* error = nullptr);
// The same PDF in memory (empty when the document has no pages).
QByteArray PdfBytes(const Document& document);

// One page as a picture at the given resolution (white background); a null image for a bad index.
QImage RenderPageImage(const Document& document, int pageIndex, double dpi = 100);
bool SavePagePng(const Document& document, int pageIndex, const QString& path, double dpi = 100,
                 QString* error = nullptr);

}  // namespace lwb::report
