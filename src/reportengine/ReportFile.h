// The prepared report as a file of its own (".lwp"): every page with its paper and margins, every item
// with its place, text, font, frame and colours, so a report can be opened again in the preview and
// printed or saved as PDF later, without the study it was made from.
//
// The file: an 8-byte signature "LWBREP\r\n", the format version (16 bits), the length of the body
// (32 bits), the body, and the CRC-32 of the body. All numbers little-endian; texts UTF-8 with their
// length in front. Text styles and shapes are written once in tables that the items point into. The
// reader checks every count, index, length and number before it uses it; a file that is not one, or
// is damaged anywhere, is refused as a whole with a message.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "reportengine/Document.h"

namespace lwb::report {

inline constexpr uint16_t kReportFileVersion = 1;
inline const QString kReportFileSuffix = QStringLiteral("lwp");

QByteArray ReportFileBytes(const Document& document);
// The document, or nothing with the reason in *error.
std::optional<Document> ReadReportFile(const QByteArray& bytes, QString* error = nullptr);

// Through a temporary file: a failure keeps an older file at the path.
bool WriteReportFile(const Document& document, const QString& path, QString* error = nullptr);
std::optional<Document> LoadReportFile(const QString& path, QString* error = nullptr);

}  // namespace lwb::report
