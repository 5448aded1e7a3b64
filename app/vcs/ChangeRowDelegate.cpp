/*
 * Draws header and file rows from the model's roles and maps a left-button release to one of five
 * callbacks. Both halves share button_rect, so the painted button and the clickable area stay the
 * same rectangle. The delegate keeps no state per row: the staged flag read from the index decides
 * the glyph, the title and which callback runs. A callback that is not set is skipped, yet the
 * click on a button or file row still counts as handled.
 */
#include "app/vcs/ChangeRowDelegate.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/ChangeItem.h"
#include "app/vcs/ChangeListModel.h"

namespace kiv_app {

namespace {

// The button's glyph, tinted while the row is hovered.
void paint_button(QPainter& painter, const QRect& row, bool staged, bool hovered, const ThemeTokens& tokens) {
  const QRect area = ChangeRowDelegate::button_rect(row);
  // Hover here means the pointer is anywhere on the row, not just on the button.
  QColor glyph_color = tokens.textFaint;
  if (hovered) {
    glyph_color = staged ? tokens.del : tokens.add;
    QColor tint = glyph_color;
    tint.setAlpha(ChangeRowDelegate::kButtonTintAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The tint is inset 4 px at the top and bottom, so a 24 px row gets a 16 px high patch, while
    // the clickable area keeps the full row height.
    painter.drawRoundedRect(area.adjusted(0, 4, 0, -4), 3, 3);
    painter.setBrush(Qt::NoBrush);
  }
  painter.setPen(glyph_color);
  painter.drawText(area, Qt::AlignCenter, staged ? QStringLiteral("\u2212") : QStringLiteral("+"));
}

// The option font, bold and one step smaller.
QFont header_font(QFont font) {
  font.setWeight(QFont::Bold);
  // A font whose size was set in pixels reports a point size of -1, so it is shrunk by its pixel
  // size instead. Both branches stop at 1, since Qt rejects sizes of zero or less.
  if (font.pointSizeF() > 0)
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 1));
  else
    font.setPixelSize(std::max(1, font.pixelSize() - 1));
  return font;
}

}  // namespace

ChangeRowDelegate::ChangeRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString ChangeRowDelegate::status_letter(int status) {
  switch (status) {
    case 1:
      return QStringLiteral("M");
    case 2:
      return QStringLiteral("A");
    case 3:
      return QStringLiteral("D");
    case 4:
      return QStringLiteral("U");
    case 5:
      return QStringLiteral("!");
    default:
      return {};
  }
}

QRect ChangeRowDelegate::button_rect(const QRect& row) {
  // Both corners are inclusive, which makes the area 44 - 25 + 1 = 20 px wide. For a row whose
  // right edge is 299 it covers x 255 to 274.
  return QRect(QPoint(row.right() - kButtonLeft, row.top()), QPoint(row.right() - kButtonRight, row.bottom()));
}

QSize ChangeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  int height = QFontMetrics(option.font).height() + kRowPadding;
  if (!index.data(ChangeListModel::kHeaderRole).toBool())
    height = std::max(height, ThemeManager::instance().tokens().rowH);
  // The width is given as 0, so long names and folders add nothing to the size the view is told.
  return {0, std::max(height, kMinRowHeight)};
}

void ChangeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  const QRect& rect = option.rect;
  const int mid = (rect.top() + rect.bottom()) / 2;
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  const bool staged = index.data(ChangeListModel::kStagedRole).toBool();
  // The view hands the same painter to other rows, so both ways out of this method must restore
  // it.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  if (index.data(ChangeListModel::kHeaderRole).toBool()) {
    painter->fillRect(rect, tokens.chrome2);
    painter->setFont(header_font(option.font));
    const QFontMetrics metrics(painter->font());
    const int baseline = mid + metrics.ascent() / 2 - 1;
    const QString title = staged ? tr("STAGED CHANGES") : tr("CHANGES");
    painter->setPen(tokens.textDim);
    painter->drawText(rect.left() + 12, baseline, title);
    painter->setPen(tokens.textFaint);
    painter->drawText(rect.left() + metrics.horizontalAdvance(title) + 20, baseline,
                      QString::number(index.data(ChangeListModel::kCountRole).toInt()));
    painter->setFont(option.font);
    paint_button(*painter, rect, staged, hovered, tokens);
    painter->restore();
    return;
  }

  const bool lit = hovered || option.state.testFlag(QStyle::State_Selected);
  if (lit) {
    painter->fillRect(rect, tokens.accentDim);
    painter->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), tokens.accent);
  }
  const QString file_name = index.data(ChangeListModel::kFileNameRole).toString();
  painter->setFont(option.font);
  draw_file_type_mark(*painter, rect.left() + 12, mid, mark_extension_of(file_name), theme.mode(), tokens);

  const QFontMetrics metrics(option.font);
  const int baseline = mid - 1 + metrics.ascent() / 2;
  const int name_x = rect.left() + 28;
  painter->setPen(lit ? tokens.text : tokens.textDim);
  painter->drawText(name_x, baseline, file_name);
  const int folder_x = name_x + metrics.horizontalAdvance(file_name) + 6;
  // The reserve is larger than kButtonLeft, so the folder ends before the button. With a right
  // edge of 299 and folder_x at 114, the width is 299 - 114 - 50 = 135 and the text stops at 249,
  // 6 px short of the button. A long file name would make the result negative, hence the floor of
  // 0.
  const int folder_width = std::max(0, rect.right() - folder_x - kFolderReserve);
  painter->setPen(tokens.textFaint);
  painter->drawText(folder_x, baseline,
                    metrics.elidedText(index.data(ChangeListModel::kFolderRole).toString(), Qt::ElideRight,
                                       folder_width));

  const int status = index.data(ChangeListModel::kStatusRole).toInt();
  const QRect letter(QPoint(rect.right() - kLetterLeft, rect.top()), QPoint(rect.right() - kLetterRight, rect.bottom()));
  painter->setPen(status == kStatusModified ? tokens.warn : tokens.add);
  painter->drawText(letter, Qt::AlignCenter, status_letter(status));

  paint_button(*painter, rect, staged, hovered, tokens);
  painter->restore();
}

bool ChangeRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // Returning false leaves the event unhandled for the view, so presses, moves and other buttons
  // keep their usual effect.
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const bool on_button = button_rect(option.rect).contains(mouse->position().toPoint());
  const bool staged = index.data(ChangeListModel::kStagedRole).toBool();
  if (index.data(ChangeListModel::kHeaderRole).toBool()) {
    if (!on_button) return false;
    // Both operands are members of the same type, so the reference binds to the member itself and
    // no std::function is copied.
    const auto& action = staged ? on_unstage_all : on_stage_all;
    if (action) action();
    return true;
  }
  // The path is held in a local string, so it stays valid even if the callback makes the panel
  // replace the model's rows.
  const QString path = index.data(ChangeListModel::kAbsPathRole).toString();
  if (on_button) {
    const auto& action = staged ? on_unstage : on_stage;
    if (action) action(path);
  } else if (on_open_diff) {
    on_open_diff(path, staged);
  }
  return true;
}

}  // namespace kiv_app
