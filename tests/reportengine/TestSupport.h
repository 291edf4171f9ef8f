// Shared by the report engine tests: the offscreen platform, temporary files, running poppler tools.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "reportengine/ReportEngine.h"

namespace lwb::report::test {

class ReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// Runs a program and returns its standard output ("" when it fails to start or fails).
inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A table whose every cell says where it is: "r<row>c<column>".
inline CrossTab NumberedTable(int rows, int columns) {
  CrossTab t(rows, columns);
  t.corner = QStringLiteral("Start\nTime");
  for (int c = 0; c < columns; ++c) t.SetColumnHeader(c, QStringLiteral("H%1").arg(c));
  for (int r = 0; r < rows; ++r) {
    t.SetRowHeader(r, QStringLiteral("R%1").arg(r));
    for (int c = 0; c < columns; ++c) t.SetCell(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
  }
  return t;
}

// A daily report's pages: the numbered table on Letter portrait, broken over as many pages as it needs,
// with "Page n of m" in every footer.
inline Document NumberedReport(int rows, int columns) {
  Document doc;
  doc.title = QStringLiteral("Daily Vehicle Volume Report");
  ReportBuilder b(doc, PageSetup::Letter(false, MarginsMM{5, 5, 5, 5}));
  Band footer(5);
  footer.AddText({0, 0, 100, 5}, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"), TextStyle{});
  b.SetPageFooter(footer);
  b.AddTable(NumberedTable(rows, columns));
  b.Finish();
  return doc;
}

}  // namespace lwb::report::test
