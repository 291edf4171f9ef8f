// The prepared report file of the preview's Save and Load: read; what reads is written and read again
// to the same bytes; what is refused says why.
#include <QByteArray>
#include <QString>

#include "FuzzSupport.h"
#include "reportengine/ReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lwb::report;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  const std::optional<Document> doc = ReadReportFile(bytes, &error);
  if (!doc) {
    if (error.isEmpty()) lwb::fuzz::Fail("a report file was refused without a reason");
    return 0;
  }
  const QByteArray written = ReportFileBytes(*doc);
  const std::optional<Document> again = ReadReportFile(written, &error);
  if (!again) lwb::fuzz::Fail("a written report does not read back: " + error.toStdString());
  if (ReportFileBytes(*again) != written) lwb::fuzz::Fail("the report changes when written again");
  for (int p = 0; p < again->PageCount(); ++p) {
    for (const Item& item : again->PageAt(p).Items()) {
      if (item.kind == ItemKind::Text ? !item.style : !item.shape) lwb::fuzz::Fail("an item without its style");
    }
  }
  return 0;
}
