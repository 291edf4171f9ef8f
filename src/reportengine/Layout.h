// Layout helpers the report layouts are written with: bands placed one under the other with a page
// header and footer on every page, page variables, and a cross-tab (table) that breaks its rows and
// columns over as many pages as it needs, repeating its headers.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "reportengine/Document.h"

namespace lwb::report {

// A horizontal strip of a page. Item positions are relative to the band's top-left corner, which lies
// on the page's left margin. The band is as tall as height, or as its lowest item when that is lower.
class Band {
 public:
  explicit Band(double heightMM = 0) : height(heightMM) {}

  double height;
  std::vector<Item> items;

  Item& AddText(const RectMM& rect, const QString& text, StyleRef style);
  Item& AddText(const RectMM& rect, const QString& text, const TextStyle& style);
  // A text whose rectangle grows downwards until every line shows (word wrap as its style says);
  // the band grows with it.
  Item& AddStretchText(const RectMM& rect, const QString& text, const TextStyle& style);
  Item& AddLine(double x1, double y1, double x2, double y2, double penWidthMM = 0.2);
  Item& AddBox(const RectMM& rect, const ShapeStyle& shape);
  Item& AddFrame(const RectMM& rect, double penWidthMM = 0.2, uint8_t sides = kAllSides);

  double Height() const;
};

// Column headers of the upper level span several leaf columns (a day over its lanes).
struct HeaderGroup {
  int firstColumn = 0;
  int columnCount = 1;
  QString text;
};

// A table of cells with row headers at the left and one or two levels of column headers on top.
// Styles are shared: index 0 is the default style of each part, other indexes come from AddStyle.
class CrossTab {
 public:
  CrossTab(int rows = 0, int columns = 0);
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  void SetCell(int row, int column, const QString& text);
  const QString& Cell(int row, int column) const;
  void SetRowHeader(int row, const QString& text);
  const QString& RowHeader(int row) const { return rowHeaders_.at(static_cast<size_t>(row)); }
  void SetColumnHeader(int column, const QString& text);
  const QString& ColumnHeader(int column) const { return columnHeaders_.at(static_cast<size_t>(column)); }
  // Upper header level: groups must not overlap; columns outside every group get an empty cell.
  void AddColumnGroup(int firstColumn, int columnCount, const QString& text);
  const std::vector<HeaderGroup>& ColumnGroups() const { return groups_; }

  // Extra styles: returns the index to give SetCellStyle and the others (1, 2, ...).
  int AddStyle(const TextStyle& style);
  void SetCellStyle(int row, int column, int style);
  void SetRowStyle(int row, int style);        // every cell of the row
  void SetColumnStyle(int column, int style);  // every cell of the column
  void SetRowHeaderStyle(int row, int style);
  void SetColumnHeaderStyle(int column, int style);

  QString corner;  // text of the top-left cell over the row headers
  bool showRowHeaders = true;
  bool showColumnHeaders = true;

  // Default styles of the parts (every part framed by the grid lines below, not by its style).
  TextStyle cellStyle;
  TextStyle rowHeaderStyle;
  TextStyle columnHeaderStyle;
  TextStyle groupHeaderStyle;
  TextStyle cornerStyle;

  // Widths: 0 measures the widest text of the column (and its headers). With equalColumnWidths
  // every cell column gets the width of the widest one. minColumnWidthMM applies to measured columns.
  double rowHeaderWidthMM = 0;
  double columnWidthMM = 0;
  bool equalColumnWidths = false;
  double minColumnWidthMM = 0;
  // Heights: rows are at least this tall and grow to show texts of several lines.
  double rowHeightMM = 0;
  double headerRowHeightMM = 0;
  // Grid lines around every cell and header.
  bool grid = true;
  double gridWidthMM = 0.2;
  // Page order when both rows and columns break: all row pieces of the first columns first, or all
  // column pieces of the first rows first.
  bool downThenAcross = true;

  // Internal: style index tables (0 = the part's default).
  const std::vector<TextStyle>& ExtraStyles() const { return extraStyles_; }
  uint8_t CellStyleIndex(int row, int column) const {
    return cellStyles_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                       static_cast<size_t>(column)];
  }
  uint8_t RowHeaderStyleIndex(int row) const { return rowHeaderStyles_[static_cast<size_t>(row)]; }
  uint8_t ColumnHeaderStyleIndex(int column) const {
    return columnHeaderStyles_[static_cast<size_t>(column)];
  }

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<QString> cells_;
  std::vector<uint8_t> cellStyles_;
  std::vector<QString> rowHeaders_;
  std::vector<uint8_t> rowHeaderStyles_;
  std::vector<QString> columnHeaders_;
  std::vector<uint8_t> columnHeaderStyles_;
  std::vector<HeaderGroup> groups_;
  std::vector<TextStyle> extraStyles_;
};

// Where the pieces of a table went: one entry per page piece, in page order.
struct TablePiece {
  int page = 0;  // index in the document
  int firstRow = 0;
  int rowCount = 0;
  int firstColumn = 0;
  int columnCount = 0;
  RectMM rect;  // the piece with its headers
};

// Builds the pages of one report into a document, top to bottom.
class ReportBuilder {
 public:
  ReportBuilder(Document& document, const PageSetup& setup);

  // Setup, header and footer of the pages started from now on.
  void SetPageSetup(const PageSetup& setup) { setup_ = setup; }
  const PageSetup& Setup() const { return setup_; }
  void SetPageHeader(const Band& header) { header_ = header; }
  void SetPageFooter(const Band& footer) { footer_ = footer; }

  // Starts a page: header at the top margin, footer at the bottom margin. Bands and tables start the
  // first page by themselves.
  Page& NewPage();
  // For a group that starts on a new page: a new page unless the current one holds nothing yet below
  // its header.
  void NewPageIfUsed();
  // Places the band under the previous one; one that does not fit in the room left goes to the top of
  // a new page. keepWithNextMM keeps a group header with what follows it: the band goes to a new page
  // unless that much room is left under it as well.
  //
  // The usual bands are calls in order: a title is the first band added, master and detail bands are
  // added in nested loops, a group that starts a new page calls NewPageIfUsed first, and the summary
  // is the last band added.
  void AddBand(const Band& band, double keepWithNextMM = 0);
  void AddSpace(double mm);
  // Places a table at the cursor (x from the left margin), breaking it over pages; the cursor ends
  // under its last piece.
  std::vector<TablePiece> AddTable(const CrossTab& table, double xOffsetMM = 0);

  // Page area between header and footer of the current page, the cursor in it, and the room left.
  double CursorY() const { return cursorY_; }
  double BodyTop() const { return bodyTop_; }
  double BodyBottom() const { return bodyBottom_; }
  double RemainingMM() const { return started_ ? bodyBottom_ - cursorY_ : 0; }
  bool HasPage() const { return started_; }
  Page& CurrentPage();
  int PagesBuilt() const { return started_ ? document_.PageCount() - firstPage_ : 0; }
  int FirstPageIndex() const { return firstPage_; }

  // Fills the page variables in every text of the pages built: "[PAGE#]" (the page's number within
  // this report, from 1) and "[TOTALPAGES#]" (the report's page count). Call once, at the end.
  void Finish();

 private:
  void Place(const std::vector<Item>& items, double x, double y);
  void EnsurePage();

  Document& document_;
  PageSetup setup_;
  Band header_;
  Band footer_;
  bool started_ = false;
  int firstPage_ = 0;
  double bodyTop_ = 0;
  double bodyBottom_ = 0;
  double cursorY_ = 0;
  bool pageUsed_ = false;
};

// Paper for a report drawn for a printable width of at least minContentWidthMM: the paper itself when
// it is that wide, else the paper enlarged evenly, margins included, until it is. Pages laid out on it
// go onto the real paper through ScaledOnto, everything smaller by the same factor, so that a narrow
// paper shows the whole design rather than cut texts.
PageSetup DesignPaper(const PageSetup& paper, double minContentWidthMM);

// Page variables as layouts write them in texts.
inline const QString kPageNumberVariable = QStringLiteral("[PAGE#]");
inline const QString kPageCountVariable = QStringLiteral("[TOTALPAGES#]");

}  // namespace lwb::report
