#include "BookHtml.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "plugins/richtext/ParagraphStyle.h"
#include "plugins/richtext/Reconstruct.h"

namespace richtext {
namespace {

// The kind a block is written as: quote and code only outside tables, whose
// cells would otherwise be cut out of their table.
ParagraphKind written_kind(const QTextBlock& block) {
  const ParagraphKind kind = paragraph_style_of(block);
  if (kind != ParagraphKind::Quote && kind != ParagraphKind::Code) return kind;
  return QTextCursor(block).currentTable() ? ParagraphKind::Body : kind;
}

bool is_wrapped(ParagraphKind kind) { return kind == ParagraphKind::Quote || kind == ParagraphKind::Code; }

// Undoes Qt's escaping of an attribute value (QString::toHtmlEscaped).
QString html_unescaped(QString value) {
  if (!value.contains(u'&')) return value;
  value.replace(QLatin1String("&lt;"), QLatin1String("<"));
  value.replace(QLatin1String("&gt;"), QLatin1String(">"));
  value.replace(QLatin1String("&quot;"), QLatin1String("\""));
  value.replace(QLatin1String("&#39;"), QLatin1String("'"));
  value.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return value;
}

}  // namespace

QString raw_span_html(const QTextBlock& first, const QTextBlock& last, FirstBlockFormat keep) {
  QTextCursor selection(first);
  selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  SelfContainedDocument copy;
  QTextCursor(&copy).insertFragment(QTextDocumentFragment(selection));
  QTextBlockFormat format = copy.firstBlock().blockFormat();
  if (keep == FirstBlockFormat::Whole) {
    format = first.blockFormat();
  } else if (const int level = first.blockFormat().headingLevel(); level > 0) {
    format.setHeadingLevel(level);
  }
  QTextCursor(copy.firstBlock()).setBlockFormat(format);

  QString html = copy.toHtml();
  const qsizetype body = html.indexOf(QLatin1String("<body"));
  const qsizetype gt = body < 0 ? -1 : html.indexOf(u'>', body);
  const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
  if (body < 0 || gt < 0 || close < gt) return html;
  static const QRegularExpression kFragmentMarkers(QStringLiteral("<!--\\s*(Start|End)Fragment\\s*-->"));
  return html.mid(gt + 1, close - gt - 1).remove(kFragmentMarkers);
}

QString span_body_html(const QTextBlock& first, const QTextBlock& last) {
  bool any_wrapped = false;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (is_wrapped(written_kind(block))) {
      any_wrapped = true;
      break;
    }
    if (block == last) break;
  }
  if (!any_wrapped) return raw_span_html(first, last, FirstBlockFormat::Whole);

  QString html;
  QTextBlock run;  // the first block of the pending run of other blocks
  QTextBlock previous;
  const auto flush_run = [&] {
    if (run.isValid()) html += raw_span_html(run, previous, FirstBlockFormat::Whole);
    run = QTextBlock();
  };
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    const ParagraphKind kind = written_kind(block);
    if (!is_wrapped(kind)) {
      if (!run.isValid()) run = block;
    } else {
      flush_run();
      const QString own = raw_span_html(block, block, FirstBlockFormat::HeadingLevel);
      if (kind == ParagraphKind::Quote) {
        html += QLatin1String("<blockquote>") + own + QLatin1String("</blockquote>");
      } else {
        const qsizetype open_end = own.indexOf(u'>');
        const qsizetype close_start = own.lastIndexOf(u'<');
        const bool has_tags = open_end >= 0 && close_start > open_end;
        html += QLatin1String("<pre>") + (has_tags ? own.mid(open_end + 1, close_start - open_end - 1) : own) +
                QLatin1String("</pre>");
      }
    }
    previous = block;
    if (block == last) break;
  }
  flush_run();
  return html;
}

QString relink_sources(const QString& html, const std::function<QString(const QString& url)>& relink) {
  static const QString kSource = QStringLiteral(" src=\"");
  QString out;
  qsizetype copied = 0;
  for (qsizetype at = html.indexOf(kSource); at >= 0; at = html.indexOf(kSource, at)) {
    const qsizetype value_start = at + kSource.size();
    const qsizetype value_end = html.indexOf(u'"', value_start);
    if (value_end < 0) break;
    at = value_end + 1;
    const QString url = relink(html_unescaped(html.mid(value_start, value_end - value_start)));
    if (url.isNull()) continue;
    if (out.isEmpty()) out.reserve(html.size());
    out.append(QStringView(html).mid(copied, value_start - copied)).append(url.toHtmlEscaped());
    copied = value_end;
  }
  if (copied == 0) return html;
  out.append(QStringView(html).mid(copied));
  return out;
}

QString with_anchor_ids(QString html) {
  // Qt escapes '>' and '"' inside attribute values, so a tag ends at its first '>'.
  static const QRegularExpression kAnchorName(QStringLiteral("(<a\\s[^>]*?)\\bname=\""));
  return html.replace(kAnchorName, QStringLiteral("\\1id=\""));
}

}  // namespace richtext
