// The report engine: prepared documents of pages, the layout helpers reports are written with, and
// their outputs (PDF, printer, preview, saving filters, page pictures, a text dump for tests).
//
// Usage (a report layout):
//
//   #include "reportengine/ReportEngine.h"
//   using namespace lwb::report;
//
//   EnsureApplication();                      // batch runs and tests: a QApplication, offscreen without
//   display Document doc; doc.title = "Daily Vehicle Volume Report";  // author "Larkspur Workbook" and the
//   subject are preset ReportBuilder b(doc, PageSetup::Letter(/*landscape=*/false, MarginsMM{5, 5, 5, 5}));
//
//   TextStyle small;                          // Arial 8 pt, left/top, clipped; sizes in millimetres
//   TextStyle right = small;
//   right.align = Qt::AlignRight | Qt::AlignTop;
//   Band header(12);                          // item positions relative to the band (x from the left margin)
//   header.AddText({0, 0, 80, 4}, "Printed: 08/22/2017 at 07:15", small);
//   header.AddText({125, 0, 80.9, 4}, "Model 2.09 (s/n# 123)", right);
//   Band footer(5);
//   footer.AddText({0, 0, 120, 4}, "/data/study.lwb", small);
//   footer.AddText({150, 0, 55.9, 4}, "Page [PAGE#]", right);    // [PAGE#], [TOTALPAGES#]: Finish() fills
//   them b.SetPageHeader(header); b.SetPageFooter(footer);
//
//   for (each model page) {                   // a group that starts a new page
//     b.NewPageIfUsed();                      // (set a new header first when its texts change per group)
//     CrossTab t(rows, columns);              // cells, row headers, one or two levels of column headers
//     t.corner = "Start\nTime";
//     t.SetColumnHeader(0, "Lane 1\nVolume");
//     t.AddColumnGroup(0, 2, "Sunday");       // optional upper level over columns 0 and 1
//     t.SetRowHeader(0, "07:15 - 07:29");
//     t.SetCell(0, 0, "12");
//     TextStyle bold = t.cellStyle; bold.font.bold = true;
//     t.SetRowStyle(96, t.AddStyle(bold));    // statistics rows in bold
//     t.columnWidthMM = PxToMm(40);           // or 0: measured; equalColumnWidths for one width
//     t.rowHeightMM = PxToMm(15);
//     b.AddTable(t);                          // rows and columns break over pages, headers repeat
//     Band summary;                           // footer band placed under the table's last piece
//     summary.AddStretchText({0, 2, 100, 4}, "Truck Summary:", boldStyle);
//     b.AddBand(summary);                     // goes to a new page when it does not fit
//   }
//   b.Finish();                               // page numbers within this report
//
//   Document combined;                        // joining reports (the print driver)
//   combined.AppendPages(std::move(doc));
//   combined.DeletePage(0); combined.PageCount();
//   WritePdf(combined, "/tmp/report.pdf", &error);   // no display needed
//   TextDump(combined);                       // "text x y w h font align: \"...\"" per item, for tests
//   SavePagePng(combined, 0, "/tmp/page1.png");
//   TextMeasure::WidthMM(font, "text");       // real font metrics (Arial = Liberation Sans)
//   ShowPreview(combined);                    // modal preview (print dialog, saving filters); needs a
//   display PrintDocument(combined, PrintOptions{});  // default printer, no dialog; {.showDialog = true}
//   asks first SaveDocument(combined, "/tmp/t.csv", SaveFormat::Csv);   // also Html, Xlsx, ExcelXml, Pdf
//
// Positions are millimetres from the paper's top-left corner; lengths drawn in 96-per-inch pixels
// convert with PxToMm. Everything here runs on the main thread.
#pragma once

#include "reportengine/Application.h"
#include "reportengine/Document.h"
#include "reportengine/Layout.h"
#include "reportengine/Preview.h"
#include "reportengine/Print.h"
#include "reportengine/Render.h"
#include "reportengine/ReportFile.h"
#include "reportengine/SaveFilters.h"
#include "reportengine/TextDump.h"
#include "reportengine/TextMeasure.h"
