/*
 * Paints the strip from the model on each repaint, and the painting also settles where the mouse
 * works: paintEvent stores the button's rectangle in button_, and the press and move handlers test
 * the pointer against it. The bar holds only a pointer to the model and is not told of changes, so
 * the owner must call update() after changing it, or the picture and the click area stay as last
 * painted.
 */
#include "app/vcs/DiffTopBar.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffIcons.h"

namespace kiv_app {

DiffTopBar::DiffTopBar(const DiffModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  setFixedHeight(kHeight);
  // Without tracking, move events come only while a mouse button is held, and the hover cursor and
  // tooltip would not appear.
  setMouseTracking(true);
}

QString DiffTopBar::mode_label(const DiffModel& model) {
  return model.staged ? tr("HEAD \u2194 Index") : tr("Index \u2194 Working Tree");
}

void DiffTopBar::paintEvent(QPaintEvent*) {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  const int h = height();
  const int cy = h / 2;
  painter.fillRect(rect(), tokens.bg);
  painter.setPen(tokens.border);
  painter.drawLine(0, h - 1, w - 1, h - 1);

  draw_file_type_mark(painter, 14, cy, mark_extension_of(model_->file_name), theme.mode(), tokens);

  QFont name_font = font();
  name_font.setPixelSize(13);
  const QFontMetrics name_metrics(name_font);
  const int name_baseline = cy - 1 + name_metrics.ascent() / 2;
  // The row flows from left to right by measured widths. With fw 80, dw 40, aw 20 and rw 20 the
  // folder starts at 119, the added count at 171, the removed count at 199 and the pill at 229, so
  // a new item means moving the offsets of those after it.
  const int fw = name_metrics.horizontalAdvance(model_->file_name);
  const int dw = name_metrics.horizontalAdvance(model_->folder_name);
  painter.setFont(name_font);
  painter.setPen(tokens.text);
  painter.drawText(31, name_baseline, model_->file_name);
  painter.setPen(tokens.textFaint);
  painter.drawText(fw + 39, name_baseline, model_->folder_name);

  QFont count_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  count_font.setPixelSize(12);
  const QFontMetrics count_metrics(count_font);
  const int count_baseline = cy - 1 + count_metrics.ascent() / 2;
  const QString added = QStringLiteral("+%1").arg(model_->additions);
  const QString removed = QStringLiteral("\u2212%1").arg(model_->deletions);
  const int aw = count_metrics.horizontalAdvance(added);
  const int rw = count_metrics.horizontalAdvance(removed);
  painter.setFont(count_font);
  painter.setPen(tokens.add);
  painter.drawText(fw + dw + 51, count_baseline, added);
  painter.setPen(tokens.del);
  painter.drawText(fw + dw + 51 + aw + 8, count_baseline, removed);

  QFont pill_font = font();
  pill_font.setPixelSize(11);
  const QString label = mode_label(*model_);
  const int lw = QFontMetrics(pill_font).horizontalAdvance(label);
  // The 16 extra px leave 8 on each side of the centred label; the radius of 9 is half the height
  // of 18, which makes the ends round.
  const QRect pill(fw + dw + aw + rw + 69, cy - 9, lw + 16, 18);
  painter.setPen(Qt::NoPen);
  painter.setBrush(model_->staged ? tokens.accentDim : tokens.diffPillUnstaged);
  painter.drawRoundedRect(pill, 9, 9);
  painter.setFont(pill_font);
  painter.setPen(model_->staged ? tokens.accent : tokens.textDim);
  painter.drawText(pill, Qt::AlignCenter, label);

  if (model_->has_changes()) {
    button_ = paint_icon_button(painter, tokens, model_->staged ? diff_icons::unstage() : diff_icons::stage(), w - 42,
                                cy - 11, false, blocked ? BtnState::Disabled : BtnState::Normal);
  } else {
    // A null rectangle contains no point, so the spot where the button was drawn earlier stops
    // taking clicks.
    button_ = QRect();
  }
}

void DiffTopBar::mousePressEvent(QMouseEvent* event) {
  // file_action is tested because calling an empty std::function throws.
  if (event->button() == Qt::LeftButton && !blocked && button_.contains(event->position().toPoint()) && file_action)
    file_action();
}

void DiffTopBar::mouseMoveEvent(QMouseEvent* event) {
  const bool over = !blocked && button_.contains(event->position().toPoint());
  setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (over)
    QToolTip::showText(event->globalPosition().toPoint(), model_->staged ? tr("Unstage File") : tr("Stage File"), this);
  else
    QToolTip::hideText();
}

}  // namespace kiv_app
