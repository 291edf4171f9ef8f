#include "reports/WeeklyReportLayout.h"

#include <Qt>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "reportengine/Layout.h"
#include "reportengine/TextMeasure.h"
#include "reports/CustomReportsForm.h"

namespace lwb {

namespace {

using report::Band;
using report::CrossTab;
using report::TextStyle;
using Value = CustomReportsForm::Value;

// Report texts are Windows-1252.
QString Q(const std::string& s) { return QString::fromStdString(platform::Cp1252ToUtf8(s)); }

std::string Field(CustomReportsForm::DataSet& ds, const char* name) {
  Value v;
  ds.GetValue(name, v);
  return CustomReportsForm::ValueText(v);
}

int32_t FieldNumber(CustomReportsForm::DataSet& ds, const char* name) {
  Value v;
  ds.GetValue(name, v);
  const auto* n = std::get_if<int32_t>(&v);
  return n ? *n : 0;
}

TextStyle Style(double points, bool bold, int align) {
  TextStyle s;
  s.font.pointSize = points;
  s.font.bold = bold;
  s.align = align;
  return s;
}

// The columns of one week: (day text, lane index) in the order they arrive, and the cells.
struct WeekTable {
  std::vector<std::pair<std::string, int>> columns;
  std::vector<std::string> laneAbbreviations;  // per column
  std::map<std::pair<std::string, int>, int> columnOf;
  std::map<std::string, std::map<int, std::string>> timeRows;  // "HH:MM" -> column -> cell
  std::vector<std::string> statTitles;                         // in arrival order
  std::map<std::string, std::map<int, std::string>> statRows;

  int Column(const std::string& day, int lane, const std::string& abbreviation) {
    const auto key = std::make_pair(day, lane);
    auto it = columnOf.find(key);
    if (it != columnOf.end()) return it->second;
    const int c = static_cast<int>(columns.size());
    columns.push_back(key);
    laneAbbreviations.push_back(abbreviation);
    columnOf.emplace(key, c);
    return c;
  }
};

WeekTable CollectWeek(CustomReportsForm& form) {
  WeekTable t;
  // Interval volumes of the week's days, lanes fastest; the volume dataset sets the lane flag.
  CustomReportsForm::DataSet& volume = *form.frxUserDataSetVolume;
  for (volume.First(); !volume.Eof(); volume.Next()) {
    const int c = t.Column(Field(volume, "DayOfWeek"), FieldNumber(volume, "LaneIndex"), Field(volume, "LaneAbbr"));
    t.timeRows[Field(volume, "FromTime")][c] = Field(volume, "Count");
  }
  // The average day beside them, also one record per lane.
  form.Model.LaneFlag = true;
  CustomReportsForm::DataSet& average = *form.frxUserDataSetWeeklyAverage;
  for (average.First(); !average.Eof(); average.Next()) {
    const int c = t.Column(Field(average, "DayOfWeek"), FieldNumber(average, "LaneIndex"), Field(average, "LaneAbbr"));
    t.timeRows[Field(average, "FromTime")][c] = Field(average, "Count");
  }
  // Six statistics rows per day and lane, then for the average day. The statistics give one record per
  // lane only with the lane flag set; it is set here rather than left to whichever dataset ran last.
  form.Model.LaneFlag = true;
  CustomReportsForm::DataSet& stats = *form.frxUserDataSetVolumeStats;
  // Statistics columns fall under the table's columns in the order they arrive.
  std::map<std::pair<std::string, int>, int> statColumnOf;
  for (stats.First(); !stats.Eof(); stats.Next()) {
    const auto key = std::make_pair(Field(stats, "DayOfWeek"), FieldNumber(stats, "LaneIndex"));
    auto it = statColumnOf.find(key);
    if (it == statColumnOf.end()) it = statColumnOf.emplace(key, static_cast<int>(statColumnOf.size())).first;
    const std::string title = Field(stats, "StatTitle");
    if (!t.statRows.count(title)) t.statTitles.push_back(title);
    t.statRows[title][it->second] = Field(stats, "StatValue");
  }
  return t;
}

CrossTab MakeTable(const WeekTable& t) {
  const int dataRows = static_cast<int>(t.timeRows.size());
  const int rows = dataRows + static_cast<int>(t.statTitles.size());
  const int columns = static_cast<int>(t.columns.size());
  CrossTab table(rows, columns);
  table.corner = QStringLiteral("Start\nTime");
  table.cellStyle = Style(8, false, Qt::AlignRight | Qt::AlignVCenter);
  table.rowHeaderStyle = Style(8, false, Qt::AlignHCenter | Qt::AlignVCenter);
  table.columnHeaderStyle = Style(8, false, Qt::AlignHCenter | Qt::AlignVCenter);
  table.groupHeaderStyle = Style(8, false, Qt::AlignHCenter | Qt::AlignVCenter);
  table.cornerStyle = Style(8, false, Qt::AlignHCenter | Qt::AlignVCenter);
  table.equalColumnWidths = true;

  for (int c = 0; c < columns; ++c) table.SetColumnHeader(c, Q(t.laneAbbreviations[c]));
  // Day headers over their lane columns.
  for (int c = 0; c < columns;) {
    int n = 1;
    while (c + n < columns && t.columns[c + n].first == t.columns[c].first) ++n;
    table.AddColumnGroup(c, n, Q(t.columns[c].first));
    c += n;
  }
  int r = 0;
  for (const auto& [time, cells] : t.timeRows) {
    table.SetRowHeader(r, Q(time));
    for (const auto& [c, text] : cells)
      if (c < columns) table.SetCell(r, c, Q(text));
    ++r;
  }
  for (const std::string& title : t.statTitles) {
    table.SetRowHeader(r, Q(title));
    for (const auto& [c, text] : t.statRows.at(title))
      if (c < columns) table.SetCell(r, c, Q(text));
    ++r;
  }
  return table;
}

}  // namespace

int PrepareWeeklyVolumeReport(CustomReportsForm& form, report::Document& document, const report::PageSetup* paper) {
  auto var = [&form](const char* name) {
    Value v;
    form.frxReportWeeklyVolumeGetValue(name, v);
    return Q(CustomReportsForm::ValueText(v));
  };
  const report::PageSetup onPaper =
      paper ? *paper : report::PageSetup::Letter(true, report::MarginsMM{10, 10, 10, 10});
  // Narrower paper than the header and summary are drawn for gets the pages made smaller as a whole.
  const report::PageSetup setup = report::DesignPaper(onPaper, 200.0);
  const double width = setup.ContentRect().w;

  report::Document doc;
  doc.title = var("ReportTitle");
  report::ReportBuilder builder(doc, setup);

  const TextStyle small = Style(8, false, Qt::AlignLeft | Qt::AlignTop);
  const TextStyle smallRight = Style(8, false, Qt::AlignRight | Qt::AlignTop);
  const TextStyle smallBold = Style(8, true, Qt::AlignLeft | Qt::AlignTop);

  Band header(27);
  // The organisation name and the title are centred between the texts at the top left and top right,
  // which keep as much room as the widest of them needs.
  const QString printed = "Printed: " + var("PrintedDateTime");
  const QString program = var("ProgramName");
  const QString unit = var("UnitTypeVersion") + " (s/n# " + var("UnitSerialNumber") + ")";
  double need = 0;
  for (const QString& text : {printed, program, unit}) need = std::max(need, report::TextMeasure::ItemWidthMM(small, text));
  const double side = std::clamp(need + 1, 20.0, std::max(20.0, width / 2 - 20));
  header.AddText({0, 0, side - 1, 3.6}, printed, small);
  header.AddText({0, 3.6, side - 1, 3.6}, program, small);
  header.AddText({width - side + 1, 0, side - 1, 3.6}, unit, smallRight);
  header.AddText({side, 0, width - 2 * side, 5.5}, var("CompanyName"), Style(12, true, Qt::AlignHCenter | Qt::AlignTop));
  header.AddText({side, 6, width - 2 * side, 6.5}, var("ReportTitle"), Style(14, false, Qt::AlignHCenter | Qt::AlignTop));
  const std::pair<QString, QString> lines[] = {
      {QStringLiteral("Unit ID:"), var("UnitID")},
      {QStringLiteral("Location:"), var("Location")},
      {var("CommentsLabel"), var("Comments")},
  };
  for (int i = 0; i < 3; ++i) {
    const double y = 14 + 3.8 * i;
    header.AddText({0, y, 20, 3.6}, lines[i].first, smallRight);
    header.AddText({21, y, width - 21, 3.6}, lines[i].second, small);
  }
  builder.SetPageHeader(header);

  Band footer(5);
  footer.AddText({0, 1, width - 40, 3.6}, var("FileName"), small);
  footer.AddText({width - 40, 1, 40, 3.6}, QStringLiteral("Page [PAGE#]"), smallRight);
  builder.SetPageFooter(footer);

  CustomReportsForm::DataSet& week = *form.frxUserDataSetWeek;
  for (week.First(); !week.Eof(); week.Next()) {
    builder.NewPageIfUsed();
    Band title(7);
    title.AddText({0, 0, width, 5}, "Week of " + Q(Field(week, "Date")), Style(10, false, Qt::AlignLeft | Qt::AlignTop));
    builder.AddBand(title);
    const WeekTable t = CollectWeek(form);
    if (!t.columns.empty()) builder.AddTable(MakeTable(t));
  }

  Band summary(9);
  summary.AddText({0, 1, width, 3.6}, var("ADTIncludingLabel"), smallBold);
  summary.AddText({0, 4.6, width, 3.6}, var("AADTIncludingLabel"), smallBold);
  builder.AddBand(summary);
  builder.Finish();

  const int pages = doc.PageCount();
  document.AppendPages(setup == onPaper ? std::move(doc) : report::ScaledOnto(doc, onPaper));
  return pages;
}

}  // namespace lwb
