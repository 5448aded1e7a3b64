/*
 * Paints a strip split into two halves, one per side of the diff, each with an icon, a title and
 * an optional right-aligned subtitle. The texts come from static functions of the model and are
 * read afresh at each paint, so a changed model shows only once the widget is repainted; nothing
 * here asks for that repaint.
 */
#include "app/vcs/DiffColumnsHeader.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffIcons.h"

namespace kiv_app {

DiffColumnsHeader::DiffColumnsHeader(const DiffModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  setFixedHeight(kHeight);
}

DiffColumnsHeader::Cell DiffColumnsHeader::left_cell(const DiffModel& model) {
  if (model.staged) return {QStringLiteral("HEAD"), model.head_label};
  return {tr("Index"), tr("staged")};
}

DiffColumnsHeader::Cell DiffColumnsHeader::right_cell(const DiffModel& model) {
  if (model.staged) return {tr("Index"), tr("staged")};
  return {tr("Working Tree"), tr("\u25CF unstaged")};
}

void DiffColumnsHeader::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  const int h = height();
  const int half = w / 2;
  painter.fillRect(rect(), tokens.chrome2);
  painter.setPen(tokens.border);
  painter.drawLine(0, h - 1, w - 1, h - 1);
  // The divider takes the right cell's first pixel column: at width 801, half is 400, so the left
  // cell has 400 columns and the right one 401.
  painter.drawLine(half, 0, half, h - 1);
  paint_cell(painter, left_cell(*model_), 0, half);
  paint_cell(painter, right_cell(*model_), half, w);
}

void DiffColumnsHeader::paint_cell(QPainter& painter, const Cell& cell, int x0, int x1) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int h = height();
  const int cy = h / 2;
  // Both corners are inclusive, so 14 to 27 is 14 px, the size the pixmap is rendered at.
  painter.drawPixmap(QRect(QPoint(x0 + 14, cy - 7), QPoint(x0 + 27, cy + 6)),
                     diff_icon_pixmap(diff_icons::history(), tokens.textFaint, 14));
  QFont title_font = font();
  title_font.setPixelSize(12);
  painter.setFont(title_font);
  painter.setPen(tokens.textDim);
  painter.drawText(x0 + 36, cy + QFontMetrics(title_font).ascent() / 2 - 1, cell.title);
  if (cell.subtitle.isEmpty()) return;
  QFont subtitle_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  subtitle_font.setPixelSize(11);
  painter.setFont(subtitle_font);
  painter.setPen(tokens.textFaint);
  // The inclusive right edge x1 - 15 leaves 14 px free, as much as the icon leaves on the left.
  painter.drawText(QRect(QPoint(x0, 0), QPoint(x1 - 15, h - 1)), Qt::AlignRight | Qt::AlignVCenter, cell.subtitle);
}

}  // namespace kiv_app
