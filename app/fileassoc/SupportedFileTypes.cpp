#include "app/fileassoc/SupportedFileTypes.h"

#include <QCoreApplication>

namespace kiv_app {

QList<SupportedFileType> supported_file_types() {
  // Format names that read the same in every language stay untranslated.
  return {
      {QStringLiteral("txt"), QCoreApplication::translate("SupportedFileTypes", "Text file")},
      {QStringLiteral("md"), QStringLiteral("Markdown")},
      {QStringLiteral("markdown"), QStringLiteral("Markdown")},
      {QStringLiteral("csv"), QCoreApplication::translate("SupportedFileTypes", "CSV — table")},
      {QStringLiteral("tsv"), QCoreApplication::translate("SupportedFileTypes", "TSV — table")},
      {QStringLiteral("log"), QCoreApplication::translate("SupportedFileTypes", "Log file")},
      {QStringLiteral("rtf"), QStringLiteral("Rich Text (RTF)")},
      {QStringLiteral("kivproject"), QCoreApplication::translate("SupportedFileTypes", "Project")},
  };
}

}  // namespace kiv_app
