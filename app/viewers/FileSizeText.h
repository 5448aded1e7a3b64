// A file's size as the viewers show it beside its name: the image dialog's
// File field and the PDF properties popover.
//
//   label->setText(name + QStringLiteral(" \u00b7 ") + file_size_text(bytes));
#pragma once

#include <QString>
#include <QtGlobal>

namespace kiv_app {

// "4.9 KB", "20 KB", "3.0 MB"; empty below one byte.
inline QString file_size_text(qint64 bytes) {
  if (bytes < 1) return {};
  const double kilobytes = bytes / 1024.0;
  if (kilobytes < 1024)
    return QStringLiteral("%1 KB").arg(QString::number(kilobytes, 'f', kilobytes < 10 ? 1 : 0));
  return QStringLiteral("%1 MB").arg(QString::number(kilobytes / 1024, 'f', 1));
}

}  // namespace kiv_app
