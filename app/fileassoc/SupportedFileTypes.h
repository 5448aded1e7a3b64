// The file types Kiv offers to handle for the desktop (the "Open with"
// entry): the rows of the file-associations dialog and the input of the
// registration layer (FileAssoc.h).
//
//   for (const SupportedFileType& type : supported_file_types()) ...
#pragma once

#include <QList>
#include <QString>

namespace kiv_app {

// The MIME type of project files, which the system's database lacks.
inline constexpr char kProjectMimeType[] = "application/x-kivproject";

struct SupportedFileType {
  QString extension;    // without the dot: "txt"
  QString description;  // in the interface language where it is translated
  QString mime_type;    // what the desktop registers; md and markdown share one
};

// The rows in the order the dialog shows them: txt, md, markdown, csv, tsv,
// log, rtf, kivproject. GUI thread (the descriptions are translated).
QList<SupportedFileType> supported_file_types();

}  // namespace kiv_app
