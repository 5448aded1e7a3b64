/*
 * Builds the table of file types anew on each call, so the descriptions are translated into the
 * language in force at that moment.
 */
#include "app/fileassoc/SupportedFileTypes.h"

#include <QCoreApplication>

namespace kiv_app {

// The row order matters beyond the dialog, as the desktop entry lists its MIME types in the same
// order. A lookup by extension takes the first match, so a new row needs an extension of its own,
// while a MIME type may repeat.
QList<SupportedFileType> supported_file_types() {
  // Format names that read the same in every language stay untranslated.
  return {
      {QStringLiteral("txt"), QCoreApplication::translate("SupportedFileTypes", "Text file"),
       QStringLiteral("text/plain")},
      {QStringLiteral("md"), QStringLiteral("Markdown"), QStringLiteral("text/markdown")},
      {QStringLiteral("markdown"), QStringLiteral("Markdown"), QStringLiteral("text/markdown")},
      {QStringLiteral("csv"), QCoreApplication::translate("SupportedFileTypes", "CSV — table"),
       QStringLiteral("text/csv")},
      {QStringLiteral("tsv"), QCoreApplication::translate("SupportedFileTypes", "TSV — table"),
       QStringLiteral("text/tab-separated-values")},
      {QStringLiteral("log"), QCoreApplication::translate("SupportedFileTypes", "Log file"),
       QStringLiteral("text/x-log")},
      {QStringLiteral("rtf"), QStringLiteral("Rich Text (RTF)"), QStringLiteral("application/rtf")},
      {QStringLiteral("kivproject"), QCoreApplication::translate("SupportedFileTypes", "Project"),
       QString::fromLatin1(kProjectMimeType)},
  };
}

}  // namespace kiv_app
