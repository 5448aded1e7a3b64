/*
 * Measures and paints a rounded pill in the place of one character of a rich text document. The
 * document's layout asks intrinsicSize for the room to reserve and later passes drawObject the
 * rectangle to fill. Both read the label and value from the character format and take their font
 * from chip_font, so a change to the font or the spacing constants has to suit both. No state is
 * kept between the calls.
 */
#include "app/help/ChipObject.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "app/theme/ThemeManager.h"

namespace kiv_app::help {

namespace {

constexpr qreal kLabelGap = 5;
constexpr qreal kExtraWidth = 22;   // the padding inside the pill and the space after it
constexpr qreal kExtraHeight = 6;
constexpr qreal kSpaceAfter = 7;    // of kExtraWidth, what lies right of the pill
constexpr qreal kPadding = 8;       // inside the pill, left and right
constexpr qreal kScale = 0.8;

}  // namespace

ChipObject::ChipObject(QObject* parent) : QObject(parent) {}

// pointSizeF() is -1 for a font sized in pixels, so that case scales the pixel size, which must be
// a whole number: 10 pt becomes 8 pt, 15 px becomes 12 px.
QFont ChipObject::chip_font(const QTextDocument* document) {
  QFont font = document->defaultFont();
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * kScale);
  else
    font.setPixelSize(qRound(font.pixelSize() * kScale));
  return font;
}

QSizeF ChipObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
  const QFontMetricsF metrics(chip_font(document));
  const QString label = format.property(kChipLabelProperty).toString();
  const QString value = format.property(kChipValueProperty).toString();
  // A value 40 wide needs 62; a label 30 wide before it adds 35, which makes 97.
  qreal width = metrics.horizontalAdvance(value) + kExtraWidth;
  if (!label.isEmpty()) width += metrics.horizontalAdvance(label) + kLabelGap;
  return {width, metrics.height() + kExtraHeight};
}

void ChipObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                            const QTextFormat& format) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString label = format.property(kChipLabelProperty).toString();
  const QString value = format.property(kChipValueProperty).toString();
  const QFont font = chip_font(document);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The half-pixel shift puts the middle of the one-pixel outline on pixel centres, which keeps it
  // sharp under antialiasing. Taking 1 off the height keeps the lower edge inside the rectangle:
  // for a height of 20 the outline's centre runs from 0.5 to 19.5.
  QRectF pill = rect.translated(0.5, 0.5);
  pill.setWidth(pill.width() - kSpaceAfter);
  pill.setHeight(pill.height() - 1);
  painter->setPen(tokens.border);
  painter->setBrush(tokens.chrome2);
  // A radius of half the height turns both ends into half circles.
  painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

  QRectF text = pill.adjusted(kPadding, 0, -kPadding, 0);
  painter->setFont(font);
  // The pill is measured to the text's advance; a glyph that reaches a
  // fraction past it is drawn whole.
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
  // The label is drawn first, then the left edge moves past it by its advance and the gap, so the
  // value starts where the label ends. Without a label the value starts at the padding.
  if (!label.isEmpty()) {
    painter->setPen(tokens.textFaint);
    painter->drawText(text, flags, label);
    text.setLeft(text.left() + QFontMetricsF(font).horizontalAdvance(label) + kLabelGap);
  }
  painter->setPen(tokens.textDim);
  painter->drawText(text, flags, value);
  painter->restore();
}

}  // namespace kiv_app::help
