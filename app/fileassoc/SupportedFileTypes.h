// The file types Kiv offers to handle for the desktop (the "Open with"
// entry): the rows of the file-associations dialog and the input of the
// registration layer (FileAssoc.h).
//
//   for (const SupportedFileType& type : supported_file_types()) ...
#pragma once

#include <QList>
#include <QString>

namespace kiv_app {

struct SupportedFileType {
  QString extension;    // without the dot: "txt"
  QString description;  // in the interface language where it is translated
};

// The rows in the order the dialog shows them: txt, md, markdown, csv, tsv,
// log, rtf, kivproject. GUI thread (the descriptions are translated).
QList<SupportedFileType> supported_file_types();

}  // namespace kiv_app
