// The links of a PDF document, read from its link annotations with qpdf:
// a destination inside the document (page, location, zoom) or a URL, and
// the rectangles that hold the link. Qt PDF 6.4 has no public link model,
// so the PDF view asks this instead.
//
//   PdfLinkSource links;
//   links.open(path);
//   for (const PdfLinkTarget& link : links.links_on_page(0)) ...
//
// Rectangles and locations are in page points with a top-left origin on the
// page as it is displayed (its crop box, turned by its /Rotate), as Qt PDF's
// own coordinates are, so hit tests and search rectangles agree. Launch,
// JavaScript and other actions are never read as links. A damaged document
// or page has no links; nothing here throws. One thread at a time.
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <memory>

namespace kiv_app {

struct PdfLinkTarget {
  int page = -1;  // 0-based destination page; -1 for a URL
  QPointF location;  // on the destination page; (0, 0) where the link gives none
  qreal zoom = 0;  // 0: keep the zoom
  QUrl url;  // empty for a destination in the document
  QList<QRectF> rectangles;

  friend bool operator==(const PdfLinkTarget&, const PdfLinkTarget&) = default;
};

class PdfLinkSource {
 public:
  PdfLinkSource();
  ~PdfLinkSource();
  PdfLinkSource(const PdfLinkSource&) = delete;
  PdfLinkSource& operator=(const PdfLinkSource&) = delete;

  // Closes the document open before. False when qpdf cannot read the file;
  // it then has no pages and no links.
  bool open(const QString& path);
  void close();
  int page_count() const;
  // The links of a page, read on first use and kept; empty for a page out
  // of range or one qpdf cannot read.
  const QList<PdfLinkTarget>& links_on_page(int page);

 private:
  struct Document;
  std::unique_ptr<Document> document_;
  QHash<int, QList<PdfLinkTarget>> cache_;
};

}  // namespace kiv_app
