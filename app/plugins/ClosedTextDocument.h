// A QTextDocument that reads nothing from outside itself. A plain
// QTextDocument given HTML loads what its <img> and stylesheet <link>
// elements name from the local disk (a file: URL, an absolute or relative
// path, also a device such as /dev/zero, read until memory runs out); a
// book's HTML must never do that. This one decodes "data:" URLs and finds
// the resources registered with it, and answers every other URL with empty
// bytes.
//
//   ClosedTextDocument chapter;
//   chapter.setHtml(html_of_a_book);   // its pictures come from addResource only
//
// The page view applies the same rule to the document it edits
// (loads_outside_resource). GUI thread, like any QTextDocument.
#pragma once

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace kiv_app {

// False for a "data:" URL, whose bytes the URL itself holds; true for every
// URL a document would have to fetch.
bool loads_outside_resource(const QUrl& name);

class ClosedTextDocument : public QTextDocument {
  Q_OBJECT

 public:
  explicit ClosedTextDocument(QObject* parent = nullptr);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace kiv_app
