#include "plugins/richtext/ParagraphStyle.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

namespace richtext {
namespace {

bool resolves_to_fixed_pitch(const QFont& font) {
  if (QFontInfo(font).fixedPitch()) return true;
  // Some monospaced families (Noto Sans Mono, Debian's "monospace") do not
  // declare themselves fixed-pitch to Qt; their narrowest and widest
  // letters still advance alike.
  const QFontMetricsF metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

}  // namespace

ParagraphKind paragraph_style_of(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  if (format.headingLevel() >= 1) return ParagraphKind::Heading;

  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QFont font = block.charFormat().font();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().isValid() && it.fragment().length() > 0) {
        font = it.fragment().charFormat().font();
        break;
      }
    }
    if (const QTextDocument* document = block.document()) font = font.resolve(document->defaultFont());
    if (resolves_to_fixed_pitch(font)) return ParagraphKind::Code;
  }

  if (format.leftMargin() > 0) return ParagraphKind::Quote;
  return ParagraphKind::Body;
}

}  // namespace richtext
