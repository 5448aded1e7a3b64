// The properties of a PDF document as the PDF tab gathers them when it loads
// a file, handed through the toolbar to the properties popover. Each is
// display text, left empty when the tab has no value for it (the popover
// then leaves its row out).
#pragma once

#include <QString>

namespace kiv_app {

struct PdfDocProps {
  QString title;
  QString author;
  QString created;  // creation date, then " · " and the creator when both are known
  QString modified;
  QString pages;
  QString page_size;  // of the first page, "%1 × %2 mm"
  QString file_size;  // "%1 KB" or "%1 MB"
  QString pdf_version;  // from the file header
  QString engine;  // "Qt PDF " and the Qt version
  QString text_layer;  // "Yes" or "No (scanned)"
  QString protection;

  friend bool operator==(const PdfDocProps&, const PdfDocProps&) = default;
};

}  // namespace kiv_app
