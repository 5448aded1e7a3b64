/*
 * Reads link annotations with qpdf and turns them into targets in displayed-page coordinates. open
 * loads the file into a Document and indexes its pages by object id; links_on_page then reads one
 * page at a time and caches the result. For each annotation, target_of picks the action or
 * destination, resolve sorts explicit from named ones, and destination finds the page and
 * location. PageSpace does the coordinate change for link rectangles and destinations alike.
 * Exceptions from qpdf are caught in open and links_on_page, so the helpers below them may throw.
 */
#include "app/viewers/PdfLinkSource.h"

#include <QFile>

// qpdf's own shared pointers are std::shared_ptr, without the old wrapper.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace kiv_app {

namespace {

// User space of a page to the displayed page's points, top-left origin.
struct PageSpace {
  QPDFObjectHandle::Rectangle box;  // crop box, or media box when absent
  int rotation = 0;                 // 0, 90, 180 or 270, clockwise

  // PDF user space has y pointing up and the display has it pointing down, hence the flip at
  // rotation 0. Turned by 90 the axes swap: in a box from (0, 0) to (600, 800) the point (100,
  // 700) lands at (700, 100).
  QPointF map(double x, double y) const {
    switch (rotation) {
      case 90:
        return {y - box.lly, x - box.llx};
      case 180:
        return {box.urx - x, y - box.lly};
      case 270:
        return {box.ury - y, box.urx - x};
      default:
        return {x - box.llx, box.ury - y};
    }
  }

  QRectF map(const QPDFObjectHandle::Rectangle& rect) const {
    // The mapped corners are still opposite ones but may come out in any order, so the rectangle
    // is normalized to keep width and height positive.
    return QRectF(map(rect.llx, rect.lly), map(rect.urx, rect.ury)).normalized();
  }

  // Whether the displayed x comes from user-space x (else from y).
  bool keeps_axes() const { return rotation == 0 || rotation == 180; }
};

// A PDF rectangle may name any two opposite corners, while PageSpace relies on ll being the lower
// left.
QPDFObjectHandle::Rectangle normalized(const QPDFObjectHandle::Rectangle& r) {
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

PageSpace space_of(QPDFPageObjectHelper& page) {
  PageSpace space;
  QPDFObjectHandle box = page.getCropBox();
  if (box.isRectangle()) space.box = normalized(box.getArrayAsRectangle());
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  // Brings negative and large angles into 0 to 359: -90 gives 270 and 450 gives 90. An angle that
  // is no quarter turn then counts as 0.
  if (rotate.isInteger()) space.rotation = ((rotate.getIntValueAsInt() % 360) + 360) % 360;
  if (space.rotation % 90 != 0) space.rotation = 0;
  return space;
}

double number_or_zero(QPDFObjectHandle item) { return item.isNumber() ? item.getNumericValue() : 0.0; }

}  // namespace

// The open file and what is derived from it. pdf stands first so that it is destroyed last, after
// the page and outline helpers that work on it.
struct PdfLinkSource::Document {
  QPDF pdf;
  std::vector<QPDFPageObjectHelper> pages;
  std::map<QPDFObjGen, int> page_index;
  std::optional<QPDFOutlineDocumentHelper> outlines;  // the named destinations, made on first use

  // Page, location and zoom of an explicit destination array; nullopt when it
  // names no page of this document.
  std::optional<PdfLinkTarget> destination(QPDFObjectHandle array) {
    if (!array.isArray() || array.getArrayNItems() < 1) return std::nullopt;
    QPDFObjectHandle page_ref = array.getArrayItem(0);
    int page = -1;
    // The first item is either a 0-based page number or a reference to a page object, which is
    // looked up by its id. Both pass the same range check below.
    if (page_ref.isInteger()) {
      page = page_ref.getIntValueAsInt();
    } else if (auto found = page_index.find(page_ref.getObjGen()); found != page_index.end()) {
      page = found->second;
    }
    if (page < 0 || page >= static_cast<int>(pages.size())) return std::nullopt;

    PdfLinkTarget target;
    target.page = page;
    QPDFObjectHandle kind = array.getArrayItem(1);
    // Other kinds, such as /Fit, keep the page but leave location and zoom at 0.
    if (kind.isName() && kind.getName() == "/XYZ") {
      QPDFObjectHandle left = array.getArrayItem(2);
      QPDFObjectHandle top = array.getArrayItem(3);
      const PageSpace space = space_of(pages[page]);
      QPointF location = space.map(number_or_zero(left), number_or_zero(top));
      // A null coordinate keeps the view where it is on that axis: 0 here.
      const bool x_known = space.keeps_axes() ? left.isNumber() : top.isNumber();
      // On a page turned by 90 or 270 the displayed x comes from top and y from left, so the known
      // flags swap with the axes. With left null and top 700 at 90 degrees, x is set and y stays
      // 0.
      const bool y_known = space.keeps_axes() ? top.isNumber() : left.isNumber();
      target.location = QPointF(x_known ? location.x() : 0, y_known ? location.y() : 0);
      target.zoom = number_or_zero(array.getArrayItem(4));
    }
    return target;
  }

  // A named destination through the catalogue's /Dests or name tree.
  std::optional<PdfLinkTarget> named_destination(QPDFObjectHandle name) {
    if (!outlines) outlines.emplace(pdf);
    QPDFObjectHandle resolved = outlines->resolveNamedDest(name);
    // A name may lead to the array itself or to a dictionary that holds it under /D. If it leads
    // to another name, destination rejects that, so names cannot loop.
    if (resolved.isDictionary()) resolved = resolved.getKey("/D");
    return destination(resolved);
  }

  // What a link annotation leads to; nullopt for any other action.
  std::optional<PdfLinkTarget> target_of(QPDFObjectHandle annotation) {
    QPDFObjectHandle action = annotation.getKey("/A");
    // An action dictionary decides alone: if its type is not handled, /Dest is not tried.
    if (action.isDictionary()) {
      QPDFObjectHandle type = action.getKey("/S");
      if (!type.isName()) return std::nullopt;
      if (type.getName() == "/URI") {
        QPDFObjectHandle uri = action.getKey("/URI");
        if (!uri.isString()) return std::nullopt;
        PdfLinkTarget target;
        target.url = QUrl(QString::fromStdString(uri.getUTF8Value()), QUrl::TolerantMode);
        return target;
      }
      if (type.getName() == "/GoTo") return resolve(action.getKey("/D"));
      return std::nullopt;
    }
    return resolve(annotation.getKey("/Dest"));
  }

  std::optional<PdfLinkTarget> resolve(QPDFObjectHandle dest) {
    if (dest.isArray()) return destination(dest);
    if (dest.isName() || dest.isString()) return named_destination(dest);
    return std::nullopt;
  }

  QList<PdfLinkTarget> read_page(int index) {
    QList<PdfLinkTarget> links;
    QPDFPageObjectHelper& page = pages[index];
    const PageSpace space = space_of(page);
    for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Link")) {
      std::optional<PdfLinkTarget> target = target_of(annotation.getObjectHandle());
      if (!target) continue;
      // The rectangle is mapped with the space of the page that holds the link; the location was
      // mapped with that of the destination page, which may be cropped or turned differently.
      target->rectangles.append(space.map(normalized(annotation.getRect())));
      links.append(*target);
    }
    return links;
  }
};

PdfLinkSource::PdfLinkSource() = default;

// Defined here because the unique_ptr needs the complete Document type, which the header only
// declares.
PdfLinkSource::~PdfLinkSource() = default;

bool PdfLinkSource::open(const QString& path) {
  close();
  // Built in a local and moved into document_ only when everything has been read, so a failure
  // part-way leaves the source closed.
  auto document = std::make_unique<Document>();
  try {
    document->pdf.setSuppressWarnings(true);
    document->pdf.processFile(QFile::encodeName(path).constData());
    document->pages = QPDFPageDocumentHelper(document->pdf).getAllPages();
    for (int i = 0; i < static_cast<int>(document->pages.size()); ++i)
      document->page_index.emplace(document->pages[i].getObjectHandle().getObjGen(), i);
  } catch (const std::exception&) {
    return false;
  }
  document_ = std::move(document);
  return true;
}

void PdfLinkSource::close() {
  document_.reset();
  cache_.clear();
}

int PdfLinkSource::page_count() const {
  return document_ ? static_cast<int>(document_->pages.size()) : 0;
}

// The reference points into cache_, so it must not be held across a call that reads another page,
// or across open or close.
const QList<PdfLinkTarget>& PdfLinkSource::links_on_page(int page) {
  static const QList<PdfLinkTarget> kNone;
  if (page < 0 || page >= page_count()) return kNone;
  auto cached = cache_.find(page);
  if (cached != cache_.end()) return *cached;
  QList<PdfLinkTarget> links;
  try {
    links = document_->read_page(page);
  } catch (const std::exception&) {
    // The empty list is cached as well, so a page that failed is not read again until the document
    // is reopened.
    links.clear();
  }
  return *cache_.insert(page, links);
}

}  // namespace kiv_app
