/*
 * Builds the printed pages of the daily volume, class and speed reports from the form's models.
 * For one report, Prepare steps the form's page dataset and, on each model page, lays out a page
 * header, a cross-tab read through the data dataset and, for class and speed, a summary band, all
 * at a fixed design width. Text comes from the report's value handler through a Getter, with
 * "[Name]" placeholders expanded by it. The table reads the model's page and column cursors while
 * the dataset moves them, so the dataset calls and the model must belong to the same report. Pages
 * drawn at the design width are scaled onto the real paper when it differs, then appended to the
 * caller's document.
 */
#include "reports/DailyReportLayouts.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "reportengine/Layout.h"
#include "reportengine/TextMeasure.h"
#include "reports/DailyReportsForm.h"

namespace lwb {

using report::Band;
using report::CrossTab;
using report::PxToMm;
using report::RectMM;
using report::TextStyle;

namespace {

using Getter = std::function<void(const std::string&, ReportValue&)>;

// Report texts are Windows-1252; QString needs them as UTF-8 first.
QString FromCp1252(const std::string& text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

// An unknown name leaves the value as nothing, which prints as an empty text.
QString ValueText(const Getter& get, const std::string& name) {
  ReportValue v;
  get(name, v);
  return FromCp1252(ReportValueText(v));
}

// The text with every "[Name]" replaced by the report variable of that name; names the report does not
// know (the page variables "[PAGE#]" and "[TOTALPAGES#]") stay for the engine.
QString Expand(const QString& text, const Getter& get) {
  // Example: "Printed: [PrintedDateTime]" finds '[' at 9 and ']' at 25, copies "Printed: ", asks
  // for "PrintedDateTime", and ends with i at 26, the text's length.
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('['), i);
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open);
    // No '[' left, or a '[' with no later ']', copies the rest of the text unchanged.
    if (close < 0) {
      out += text.mid(i);
      break;
    }
    out += text.mid(i, open - i);
    ReportValue v;
    get(text.mid(open + 1, close - open - 1).toStdString(), v);
    // The getter left the value as nothing, so the name is not a report variable: the brackets are
    // kept for the engine to fill.
    if (std::holds_alternative<std::monostate>(v))
      out += text.mid(open, close - open + 1);
    else
      out += FromCp1252(ReportValueText(v));
    i = close + 1;
  }
  return out;
}

TextStyle Plain(int align = Qt::AlignLeft | Qt::AlignTop) {
  TextStyle s;  // Arial 8 pt
  s.align = align;
  return s;
}

TextStyle Bold(int align = Qt::AlignLeft | Qt::AlignTop) {
  TextStyle s = Plain(align);
  s.font.bold = true;
  return s;
}

// Also the row pitch of every label/value line in the bands below.
constexpr double kLine = 4.0;  // one line of 8 pt text, mm

// The printable width the reports are drawn for: narrower paper gets the pages drawn at this width
// and made smaller as a whole.
constexpr double kDesignWidthMM = 200.0;

// Width of the two side columns at the top of a page header, from the left edge and from the right
// edge: as wide as the widest of their texts needs, so that the centred organisation name and title
// between them stay centred on the page and never run into them.
double HeaderSideWidth(double width, std::initializer_list<std::pair<const TextStyle*, QString>> texts) {
  double need = 0;
  for (const auto& [style, text] : texts) need = std::max(need, report::TextMeasure::ItemWidthMM(*style, text));
  // The extra 1 mm is the gap to the centre column. Example: width 200 and widest text 30 mm give
  // 31; a 90 mm text is held to 80 so the centre keeps 40 mm; below 80 mm of width the bound stays
  // at 20.
  return std::clamp(need + 1, 20.0, std::max(20.0, width / 2 - 20));
}

// The page header, the same on all three reports; the speed report adds the posted speed.
Band PageHeader(const Getter& get, double width, bool postedSpeed) {
  // 35 mm: the top lines plus the four label rows that end at 33 mm.
  Band b(35);
  const TextStyle left = Plain();
  const TextStyle right = Plain(Qt::AlignRight | Qt::AlignTop);
  const TextStyle label = Plain(Qt::AlignRight | Qt::AlignTop);
  TextStyle company = Bold(Qt::AlignHCenter | Qt::AlignTop);
  company.font.pointSize = 12;
  TextStyle title = Plain(Qt::AlignHCenter | Qt::AlignTop);
  title.font.pointSize = 14;

  const QString printed = Expand(QStringLiteral("Printed: [PrintedDateTime]"), get);
  const QString program = Expand(QStringLiteral("[ProgramName]"), get);
  const QString unit = Expand(QStringLiteral("[UnitTypeVersion] (s/n# [UnitSerialNumber])"), get);
  // The left column starts at 0 and the right one ends at the page width; both are side - 1 wide
  // so 1 mm separates them from the centred company name.
  const double side = HeaderSideWidth(width, {{&left, printed}, {&left, program}, {&right, unit}});
  b.AddText(RectMM{0, 0, side - 1, kLine}, printed, left);
  b.AddText(RectMM{0, kLine, side - 1, kLine}, program, left);
  b.AddText(RectMM{width - side + 1, 0, side - 1, kLine}, unit, right);
  b.AddText(RectMM{side, 1, width - 2 * side, 6.5}, Expand(QStringLiteral("[CompanyName]"), get), company);
  // The title ignores the side columns and is only inset 25 mm each side, sitting below the
  // company name.
  b.AddText(RectMM{25, 8, width - 50, 7.5}, Expand(QStringLiteral("[ReportTitle]"), get), title);

  // Values stop 60 mm before the right edge to leave room for the posted speed on the first row.
  const double labelW = 20, valueX = 21, valueW = width - valueX - 60;
  const char* const pairs[][2] = {{"Study Date:", "[StudyDate]"},
                                  {"Unit ID:", "[UnitID]"},
                                  {"Location:", "[Location]"},
                                  {"[CommentsLabel]", "[Comments]"}};
  // Labels are expanded too, so "[CommentsLabel]" becomes the report's own label text.
  double y = 17;
  for (const auto& p : pairs) {
    b.AddText(RectMM{0, y, labelW, kLine}, Expand(QString::fromLatin1(p[0]), get), label);
    b.AddText(RectMM{valueX, y, valueW, kLine}, Expand(QString::fromLatin1(p[1]), get), left);
    y += kLine;
  }
  if (postedSpeed) {
    ReportValue v;
    get("PostedSpeed", v);
    // Shown only when the getter returns a nonzero integer; nothing, a text or 0 hides both items.
    if (const int32_t* speed = std::get_if<int32_t>(&v); speed && *speed != 0) {
      b.AddText(RectMM{width - 55, 17, 30, kLine}, QStringLiteral("Posted Speed:"), label);
      b.AddText(RectMM{width - 24, 17, 24, kLine}, Expand(QStringLiteral("[PostedSpeed]"), get), left);
    }
  }
  return b;
}

Band PageFooter(const Getter& get, double width) {
  Band b(5);
  b.AddText(RectMM{0, 1, width - 35, kLine}, Expand(QStringLiteral("[FileName]"), get), Plain());
  // The page-number variable is left for the engine to fill per printed page.
  b.AddText(RectMM{width - 30, 1, 30, kLine}, QStringLiteral("Page ") + report::kPageNumberVariable,
            Plain(Qt::AlignRight | Qt::AlignTop));
  return b;
}

// The data dataset of one report, as the table reads it.
struct DataWalk {
  // first/next/eof move the report's data dataset; value reads a field of its current row;
  // columnField names the field used as column header.
  std::function<void()> first, next;
  std::function<bool()> eof;
  std::function<void(const std::string&, ReportValue&)> value;
  const char* columnField;
};

// The cross-tab of the current model page: rows by "Time", columns by the column field, cells "Count"
// as the dataset delivers them. Statistics rows (from row "NumDataRows" on) and the total column print
// in bold.
CrossTab PageTable(const ReportData& model, const DataWalk& walk, const Getter& report, bool fixedWidths,
                   bool bottomHeaders) {
  std::vector<QString> headers;
  std::vector<QString> rowHeaders;
  std::vector<std::vector<QString>> cells;
  auto text = [&](const char* field) {
    ReportValue v;
    walk.value(field, v);
    return FromCp1252(ReportValueText(v));
  };
  // A model without a current page, or a page without columns, gives an empty 0 by 0 table.
  if (model.CurrentPage && model.CurrentPage->Columns) {
    for (walk.first(); !walk.eof(); walk.next()) {
      // A new row begins each time the cursor is back on the page's first column; the walk's first
      // row must be there, as cells.back() needs a row to exist.
      if (model.CurrentColumn == model.CurrentPage->Columns) {
        rowHeaders.push_back(text("Time"));
        cells.emplace_back();
      }
      // Column headers come from the first row only. Example: 3 time rows over 4 lanes give 3 row
      // headers, 4 column headers and 3 cell rows of 4.
      if (rowHeaders.size() == 1) headers.push_back(text(walk.columnField));
      cells.back().push_back(text("Count"));
    }
  }
  const int rows = static_cast<int>(rowHeaders.size());
  const int columns = static_cast<int>(headers.size());
  CrossTab t(rows, columns);
  t.cellStyle = Plain(Qt::AlignRight | Qt::AlignVCenter);
  t.rowHeaderStyle = Bold(Qt::AlignHCenter | Qt::AlignVCenter);
  t.columnHeaderStyle = Bold(Qt::AlignHCenter | (bottomHeaders ? Qt::AlignBottom : Qt::AlignVCenter));
  t.columnHeaderStyle.wordWrap = false;
  t.rowHeightMM = PxToMm(15);
  // Class and speed tables use the report's "ColWidth" in pixels, 40 when it is not a double; the
  // volume table only sets a minimum.
  if (fixedWidths) {
    ReportValue w;
    report("ColWidth", w);
    const double* px = std::get_if<double>(&w);
    t.columnWidthMM = PxToMm(px ? *px : 40.0);
  } else {
    t.minColumnWidthMM = PxToMm(36);
  }
  for (int c = 0; c < columns; ++c) t.SetColumnHeader(c, headers[static_cast<size_t>(c)]);
  for (int r = 0; r < rows; ++r) {
    t.SetRowHeader(r, rowHeaders[static_cast<size_t>(r)]);
    const std::vector<QString>& row = cells[static_cast<size_t>(r)];
    // A short row leaves its last cells blank; cells beyond the header count are dropped.
    for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c)
      t.SetCell(r, c, row[static_cast<size_t>(c)]);
  }
  ReportValue v;
  report("NumDataRows", v);
  // Missing "NumDataRows" means all rows are data. Example: 28 rows with NumDataRows 24 make rows
  // 24 to 27 bold.
  const int32_t dataRows = std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : rows;
  report("TotalColumn", v);
  const int32_t totalColumn = std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : 0;
  const int bold = t.AddStyle(Bold(Qt::AlignRight | Qt::AlignVCenter));
  for (int r = std::max(dataRows, 0); r < rows; ++r) t.SetRowStyle(r, bold);
  // "TotalColumn" counts from 1; 0, a missing value or one past the last column leaves no column
  // bold.
  if (totalColumn >= 1 && totalColumn <= columns) t.SetColumnStyle(totalColumn - 1, bold);
  return t;
}

// Truck summary, scheme and class legend under a class table.
Band ClassSummary(const Getter& get, double width) {
  Band b(0);
  const TextStyle label = Plain(Qt::AlignRight | Qt::AlignTop);
  const TextStyle value = Plain();
  b.AddText(RectMM{0, 2, 40, kLine}, QStringLiteral("Truck Summary:"), Bold());
  const char* const trucks[][2] = {{"Total Trucks:", "[TrucksTotal]"},
                                   {"% Trucks:", "[TrucksPercent]"},
                                   {"AM % Trucks:", "[TrucksPercentAM]"},
                                   {"PM % Trucks:", "[TrucksPercentPM]"}};
  // Four label/value pairs side by side, each a quarter of the width: a 22 mm label and the value
  // 1 mm after it.
  const double pairW = width / 4;
  for (int i = 0; i < 4; ++i) {
    b.AddText(RectMM{i * pairW, 2 + kLine, 22, kLine}, QString::fromLatin1(trucks[i][0]), label);
    b.AddText(RectMM{i * pairW + 23, 2 + kLine, pairW - 24, kLine},
              Expand(QString::fromLatin1(trucks[i][1]), get), value);
  }
  // Rule between the truck summary and the scheme line, 11 mm down the band.
  b.AddLine(0, 11, width, 11);
  b.AddText(RectMM{0, 12.5, 33, kLine}, QStringLiteral("Classification Scheme:"), label);
  b.AddText(RectMM{34, 12.5, width - 34, kLine},
            Expand(QStringLiteral("[SchemeName]  (ID: [SchemeID])"), get), value);
  // The legend in three pairs: numbers right-aligned, names left-aligned, neither wrapped.
  const double third = width / 3;
  for (int pair = 0; pair < 3; ++pair) {
    // Pair 0 reads LegendCol1 and LegendCol2, pair 1 reads 3 and 4, pair 2 reads 5 and 6.
    const QString numbers = ValueText(get, "LegendCol" + std::to_string(pair * 2 + 1));
    const QString names = ValueText(get, "LegendCol" + std::to_string(pair * 2 + 2));
    b.AddStretchText(RectMM{pair * third, 18, 9, kLine}, numbers.trimmed(), label);
    b.AddStretchText(RectMM{pair * third + 10, 18, third - 11, kLine}, names.trimmed(), value);
  }
  return b;
}

// The speed statistics under a speed table, in three columns of labels and values.
Band SpeedSummary(const Getter& get, double width) {
  Band b(0);
  const TextStyle label = Plain(Qt::AlignRight | Qt::AlignTop);
  const TextStyle value = Plain();
  // Entries left empty are null pointers and are skipped below, so the middle column prints two
  // rows.
  const char* const columns[3][4][2] = {{{"Standard Deviation:", "[StandardDeviation]"},
                                         {"Mean Speed:", "[MeanSpeed]"},
                                         {"Median Speed:", "[MedianSpeed]"},
                                         {"Modal Speed:", "[ModalSpeed]"}},
                                        {{"[TenMilePaceLabel]:", "[TenMilePace]"},
                                         {"Percent in [TenMilePaceLabel]:", "[TenMilePacePercent]"},
                                         {},
                                         {}},
                                        {{"85th Percentile:", "[85Percentile]"},
                                         {"15th Percentile:", "[15Percentile]"},
                                         {"90th Percentile:", "[90Percentile]"},
                                         {"95th Percentile:", "[95Percentile]"}}};
  const double third = width / 3;
  // Label widths per column, mm; each value starts 1 mm after its label and ends 1 mm before the
  // next third.
  const double labelW[3] = {30, 38, 28};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) {
      if (!columns[c][r][0]) continue;
      const double x = c * third, y = 2 + r * kLine;
      b.AddText(RectMM{x, y, labelW[c], kLine}, Expand(QString::fromLatin1(columns[c][r][0]), get), label);
      b.AddText(RectMM{x + labelW[c] + 1, y, third - labelW[c] - 2, kLine},
                Expand(QString::fromLatin1(columns[c][r][1]), get), value);
    }
  // Set explicitly: 2 mm top gap, four rows of 4 mm and 1 mm below, 19 mm in all.
  b.height = 2 + 4 * kLine + 1;
  return b;
}

enum class Kind { Volume, Class, Speed };

// Returns the number of pages built at design width, counted before any scaling.
int Prepare(TAutomaticCounterReportsForm& form, report::Document& document, Kind kind,
            const report::PageSetup* paper) {
  const int32_t type = kind == Kind::Volume  ? kReportVolume
                       : kind == Kind::Class ? kReportClass
                                             : kReportSpeed;
  ReportData& model = kind == Kind::Volume  ? form.VolumeData
                      : kind == Kind::Class ? form.ClassData
                                            : form.SpeedData;
  // Every band and the table read report variables through this, so they all see the chosen
  // report's values.
  const Getter report = [&form, kind](const std::string& name, ReportValue& v) {
    if (kind == Kind::Volume)
      form.frxReportVolumeGetValue(name, v);
    else if (kind == Kind::Class)
      form.frxReportClassGetValue(name, v);
    else
      form.frxReportSpeedGetValue(name, v);
  };
  DataWalk walk;
  std::function<void()> pageFirst, pageNext;
  std::function<bool()> pageEOF;
  switch (kind) {
    case Kind::Volume:
      walk = {[&] { form.frxUserDataSetVolumeFirst(); }, [&] { form.frxUserDataSetVolumeNext(); },
              [&] { return form.VolumeDataEOF(); },
              [&](const std::string& f, ReportValue& v) { form.frxUserDataSetVolumeGetValue(f, v); }, "Lane"};
      pageFirst = [&] { form.frxUserDataSetVolumePageFirst(); };
      pageNext = [&] { form.frxUserDataSetVolumePageNext(); };
      pageEOF = [&] { return form.VolumePageEOF(); };
      break;
    case Kind::Class:
      walk = {[&] { form.frxUserDataSetClassFirst(); }, [&] { form.frxUserDataSetClassNext(); },
              [&] { return form.ClassDataEOF(); },
              [&](const std::string& f, ReportValue& v) { form.frxUserDataSetClassGetValue(f, v); },
              "Classification"};
      pageFirst = [&] { form.frxUserDataSetClassPageFirst(); };
      pageNext = [&] { form.frxUserDataSetClassPageNext(); };
      pageEOF = [&] { return form.ClassPageEOF(); };
      break;
    case Kind::Speed:
      walk = {[&] { form.frxUserDataSetSpeedFirst(); }, [&] { form.frxUserDataSetSpeedNext(); },
              [&] { return form.SpeedDataEOF(); },
              [&](const std::string& f, ReportValue& v) { form.frxUserDataSetSpeedGetValue(f, v); }, "Speed"};
      pageFirst = [&] { form.frxUserDataSetSpeedPageFirst(); };
      pageNext = [&] { form.frxUserDataSetSpeedPageNext(); };
      pageEOF = [&] { return form.SpeedPageEOF(); };
      break;
  }

  // Without a given paper, the report's own default setup is used.
  const report::PageSetup onPaper = paper ? *paper : DailyReportPageSetup(type);
  const report::PageSetup setup = report::DesignPaper(onPaper, kDesignWidthMM);
  const double width = setup.ContentRect().w;
  report::Document pages;
  report::ReportBuilder builder(pages, setup);
  // The footer holds no page-specific values, so it is set once.
  builder.SetPageFooter(PageFooter(report, width));
  for (pageFirst(); !pageEOF(); pageNext()) {
    // Built while the page cursor is on this model page and set before the page break, so the new
    // page carries this page's study values.
    builder.SetPageHeader(PageHeader(report, width, kind == Kind::Speed));
    builder.NewPageIfUsed();
    const CrossTab table = PageTable(model, walk, report, kind != Kind::Volume, kind == Kind::Speed);
    // An empty table is not added, but the summary bands still are.
    if (table.Rows() > 0 && table.Columns() > 0) builder.AddTable(table);
    if (kind == Kind::Class) builder.AddBand(ClassSummary(report, width));
    if (kind == Kind::Speed) builder.AddBand(SpeedSummary(report, width));
    // Makes sure every model page yields at least one printed page, even with nothing added.
    if (!builder.HasPage()) builder.NewPage();
  }
  builder.Finish();
  const int built = pages.PageCount();
  // Pages are scaled only when the design setup differs from the paper; otherwise they are moved
  // in as built.
  document.AppendPages(setup == onPaper ? std::move(pages) : report::ScaledOnto(pages, onPaper));
  return built;
}

}  // namespace

// The speed report gets its own margins, mm in the order MarginsMM takes them; the other reports
// use 5 mm on every side.
report::PageSetup DailyReportPageSetup(int32_t reportType) {
  if (reportType == kReportSpeed) return report::PageSetup::Letter(false, report::MarginsMM{4, 7, 4, 6});
  return report::PageSetup::Letter(false, report::MarginsMM{5, 5, 5, 5});
}

// The three entry points differ only in the Kind passed to Prepare.
int PrepareVolumeReport(TAutomaticCounterReportsForm& form, report::Document& document,
                        const report::PageSetup* paper) {
  return Prepare(form, document, Kind::Volume, paper);
}

int PrepareClassReport(TAutomaticCounterReportsForm& form, report::Document& document,
                        const report::PageSetup* paper) {
  return Prepare(form, document, Kind::Class, paper);
}

int PrepareSpeedReport(TAutomaticCounterReportsForm& form, report::Document& document,
                        const report::PageSetup* paper) {
  return Prepare(form, document, Kind::Speed, paper);
}

}  // namespace lwb
