/*
 * Draws a palette row: the selection background, the glyph, the shortcut box at the right and the
 * label with its matched characters accented. The command is looked up by row number in the list
 * behind the `shown` pointer, not in the item model, so both must keep the same order. The
 * shortcut is placed before the label because its box decides how much width the label gets.
 */
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "app/shell/CommandPalette.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

constexpr int kLabelLeft = 38;
constexpr int kLabelPixelSize = 13;
constexpr int kShortcutPixelSize = 11;

}  // namespace

// The list is not owned and must outlive the delegate's use.
CommandDelegate::CommandDelegate(const QList<Command>* shown, QObject* parent)
    : QStyledItemDelegate(parent), shown(shown) {}

// The fixed height is what CommandPalette::center_panel multiplies by the row count to size the
// list.
QSize CommandDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

void CommandDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Row numbers come from the widget, which is refilled after the list is replaced; a row without
  // a command draws nothing.
  if (index.row() < 0 || index.row() >= shown->size()) return;
  const Command& command = (*shown)[index.row()];
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QRect row = option.rect;
  const int x = row.x();
  const int w = row.width();
  const int centre = row.center().y();
  const bool selected = option.state & QStyle::State_Selected;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (selected) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(tokens.accentDim);
    const qreal radius = tokens.radius - 1;
    painter->drawRoundedRect(QRect(x + 2, row.y() + 1, w - 4, row.height() - 2), radius, radius);
  }

  const QRect glyph_square(x + 11, centre - kGlyphSize / 2, kGlyphSize, kGlyphSize);
  command_icon(command.glyph, selected ? tokens.accent : tokens.textFaint, kGlyphSize).paint(painter, glyph_square);

  int right = x + w - 11;
  if (!command.shortcut.isEmpty()) {
    QFont mono;
    mono.setFamilies(tokens.mono.split(u',', Qt::SkipEmptyParts));
    mono.setPixelSize(kShortcutPixelSize);
    const int advance = QFontMetrics(mono).horizontalAdvance(command.shortcut);
    // With inclusive corners the box is advance + 12 px wide, 6 px of room on each side of the
    // text, and 16 px high.
    const QRect box(QPoint(x + w - advance - 23, centre - 8), QPoint(x + w - 12, centre + 7));
    painter->setPen(tokens.border);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box, 4, 4);
    painter->setFont(mono);
    painter->setPen(tokens.textFaint);
    painter->drawText(box, Qt::AlignCenter, command.shortcut);
    right = box.left() - 8;
  }

  QFont font = option.font;
  font.setPixelSize(kLabelPixelSize);
  font.setWeight(selected ? QFont::Medium : QFont::Normal);
  QTextCharFormat matched;
  matched.setForeground(tokens.accent);
  QList<QTextLayout::FormatRange> ranges;
  // One range per matched character; with an empty query there are no positions and the label
  // stays in one colour.
  for (const int position : command.positions) ranges.append({position, 1, matched});
  QTextLayout layout(command.label, font);
  layout.setFormats(ranges);
  layout.beginLayout();
  // A single line is laid out, so text that would wrap to a second line is not drawn. The width is
  // held at 0 or more for rows where the shortcut takes all the room.
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(std::max(right - x - kLabelLeft, 0));
  layout.endLayout();
  painter->setPen(selected ? tokens.text : tokens.textDim);
  const qreal top = centre - (line.isValid() ? line.height() / 2.0 : 0.0);
  layout.draw(painter, QPointF(x + kLabelLeft, top));
  painter->restore();
}

}  // namespace kiv_app
