/*
 * Turns a document's path into a PDF name; only the last extension goes, so "/d/a.tar.gz" gives
 * "/d/a.tar.pdf".
 */
#include "app/shell/PdfDefaultName.h"

#include "app/io/FsPath.h"

namespace kiv_app {

QString pdf_default_name(const std::filesystem::path& path) {
  if (path.empty()) return QStringLiteral("untitled.pdf");
  std::filesystem::path named = path;
  named.replace_extension(".pdf");
  return to_qstring(named);
}

}  // namespace kiv_app
