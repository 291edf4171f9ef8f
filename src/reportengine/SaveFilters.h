// Saving a document in the formats the preview offers: PDF, and its texts as tables (CSV with ";",
// HTML, XLSX, Excel XML). Each page becomes a grid: texts whose tops line up form a row, texts whose
// left edges line up form a column, so a cross-tab comes out as its cells, headers included.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "reportengine/Document.h"

namespace lwb::report {

// Report: the prepared report itself, to be loaded again (ReportFile.h).
enum class SaveFormat { Pdf, Csv, Html, Xlsx, ExcelXml, Report };

// Rows of cells of one page (empty strings where no text lies).
using TextGrid = std::vector<std::vector<QString>>;
TextGrid PageGrid(const Page& page);

// The file contents (UTF-8 texts); all pages one after another.
QByteArray CsvBytes(const Document& document);       // ";" separated, quoted where needed, CR LF lines
QByteArray HtmlBytes(const Document& document);      // one table per page
QByteArray ExcelXmlBytes(const Document& document);  // one worksheet, pages one after another
QByteArray XlsxBytes(const Document& document);      // one worksheet, pages one after another

// Writes the file (through a temporary file, so a failure keeps an old one). False with a message in
// *error on failure or when the document has no pages.
bool SaveDocument(const Document& document, const QString& path, SaveFormat format, QString* error = nullptr);

// The format a file name asks for by its extension (.pdf .csv .htm/.html .xlsx .xml .lwp); Pdf otherwise.
SaveFormat FormatForFileName(const QString& path);

}  // namespace lwb::report
