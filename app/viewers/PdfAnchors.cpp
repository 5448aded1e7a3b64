/*
 * Resolves the fragment links of a PDF to page numbers by text matching. anchor_table gathers the
 * fragments on a second thread, passing each link URL through internal_anchor_fragment, while the
 * calling thread turns each page's text into a slug with heading_slug. Once both are done,
 * anchor_pages searches the page slugs for the fragments. The two sides share only the path and
 * the cancel flag, and meet when the future is read.
 */
#include "app/viewers/PdfAnchors.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <algorithm>
#include <future>

#include "app/viewers/PdfLinkSource.h"

namespace kiv_app {

namespace {

constexpr int kMinContentsTargets = 5;
constexpr int kContentsShare = 4;

bool is_ascii_alnum(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool keeps(QChar c) {
  const char16_t unit = c.unicode();
  if (unit < 0x80) return is_ascii_alnum(unit) || unit == u'-';
  return c.isLetterOrNumber();
}

bool separates(QChar c) {
  const char16_t unit = c.unicode();
  switch (unit) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      return unit >= 0x80 && c.isSpace();
  }
}

}  // namespace

QString internal_anchor_fragment(const QUrl& url) {
  // Decoding comes before the search for "#", so a URL that carries it escaped as %23 is split at
  // the same place as one with a plain "#".
  const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toEncoded()));
  const qsizetype hash = text.indexOf(u'#');
  if (hash < 0 || hash + 1 >= text.size()) return {};
  const QStringView prefix = QStringView(text).left(hash);
  if (prefix.isEmpty() || prefix == u"about:blank" || url.scheme() == u"about") return text.mid(hash + 1);
  return {};
}

QString heading_slug(const QString& text) {
  QString slug;
  slug.reserve(text.size());
  bool pending = false;
  for (QChar c : text) {
    // Kra has no capital; Cyrillic ka is the letter it stands for.
    if (c.unicode() == 0x0138) c = QChar(0x043A);
    c = c.toLower();
    if (keeps(c)) {
      // A separator is written only once a kept character follows, so white space at either end
      // leaves no "-": " A  b " gives "a-b".
      if (pending && !slug.isEmpty()) slug.append(u'-');
      slug.append(c);
      pending = false;
    } else if (separates(c)) {
      pending = true;
    }
  }
  return slug;
}

QHash<QString, int> anchor_pages(const QSet<QString>& targets, const QStringList& page_slugs) {
  QHash<QString, int> pages;
  if (targets.isEmpty()) return pages;
  // With 12 targets the threshold is max(5, 3) = 5, with 40 it is 10. With fewer than 5 targets no
  // page can reach it, so none is skipped.
  const qsizetype threshold = std::max<qsizetype>(kMinContentsTargets, targets.size() / kContentsShare);
  QStringList framed;
  // The frame makes a match end at word borders: "-intro-" is not found in "-introduction-". Each
  // page slug gets the same frame, so a heading at its very start or end matches too.
  for (const QString& target : targets) framed.append(u'-' + target + u'-');

  for (int page = 0; page < page_slugs.size(); ++page) {
    const QString hay = u'-' + page_slugs[page] + u'-';
    QList<qsizetype> held;
    for (qsizetype i = 0; i < framed.size(); ++i)
      if (hay.contains(framed[i])) held.append(i);
    if (held.size() >= threshold) continue;
    for (qsizetype i : held) {
      const QString target = framed[i].mid(1, framed[i].size() - 2);
      // Pages are walked in ascending order, so the first entry stays and later pages that repeat
      // the heading do not replace it.
      if (!pages.contains(target)) pages.insert(target, page);
    }
  }
  return pages;
}

QHash<QString, int> anchor_table(const QString& path, const std::atomic_bool& cancel) {
  // The links (qpdf) are read beside the page texts (Qt PDF, which takes
  // one page at a time for all its documents): the texts take longest.
  std::future<QSet<QString>> targets = std::async(std::launch::async, [&path, &cancel] {
    QSet<QString> found;
    PdfLinkSource links;
    if (!links.open(path)) return found;
    for (int page = 0; page < links.page_count() && !cancel; ++page)
      for (const PdfLinkTarget& link : links.links_on_page(page)) {
        const QString fragment = internal_anchor_fragment(link.url);
        if (!fragment.isEmpty()) found.insert(fragment);
      }
    return found;
  });

  QStringList slugs;
  QPdfDocument document;
  document.load(path);
  if (document.status() == QPdfDocument::Status::Ready)
    for (int page = 0; page < document.pageCount() && !cancel; ++page)
      slugs.append(heading_slug(document.getAllText(page).text()));
  // Waits for the link reader even after a cancel, because its lambda holds references to this
  // call's arguments. The flag stops that loop too, so the wait lasts about one page at most once
  // reading has begun.
  const QSet<QString> found = targets.get();
  if (cancel) return {};
  return anchor_pages(found, slugs);
}

}  // namespace kiv_app
