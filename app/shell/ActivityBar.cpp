/*
 * Paints a column of icon cells and turns mouse presses into item ids. The constructor fills the
 * item table, and painting and hit testing both take their squares from cell_rect, so a click
 * lands on the icon drawn there. A press runs through hit_test to activateItem, which moves the
 * highlight and emits the signal, while the setters change the table or the active id and schedule
 * a repaint. Colours and sizes are read from the theme at each use, but the widget's own width and
 * minimum height change just when apply_metrics runs.
 */
#include "app/shell/ActivityBar.h"

#include <QFile>
#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>

#include "app/theme/ThemeManager.h"
#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// Each line becomes its own path element, so "M11 4…z\nM20 20l-4-4" gives two. The data goes
// unescaped into a single-quoted attribute and so must not contain a single quote.
QString path_elements(const QByteArray& path_data) {
  QString body;
  for (const QByteArray& line : path_data.split('\n')) {
    if (line.isEmpty()) continue;
    body += QStringLiteral("<path d='%1'/>").arg(QString::fromUtf8(line));
  }
  return body;
}

}  // namespace

ActivityBar::ActivityBar(QWidget* parent) : QWidget(parent) {
  // Filled before apply_metrics, which counts the entries. The gear has no path data because
  // paint_item draws it from a resource, and it comes last because cell_rect places the top run by
  // table index.
  items = {
      {QString(kFiles), "M4 3.5h8l2 2.5h6v14H4z M4 8.5h16"},
      {QString(kSearch), "M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14z\nM20 20l-4-4"},
      {QString(kGit),
       "M6 4v10\nM6 20a2 2 0 1 0 0-4 2 2 0 0 0 0 4z\nM6 6a2 2 0 1 0 0-4 2 2 0 0 0 0 4z\n"
       "M18 10a2 2 0 1 0 0-4 2 2 0 0 0 0 4z\nM18 8c0 4-5 4-12 6"},
      {QString(kPlugin), "M9 3v3 M15 3v3 M5 8h14v6a5 5 0 0 1-5 5h-4a5 5 0 0 1-5-5z M9 19v2 M15 19v2"},
      {QString(kBook),
       "M5 4h9a3 3 0 0 1 3 3v13a2.5 2.5 0 0 0-2.5-2.5H5z\nM5 4v13.5\nM17 7v13"},
      {QString(kGear), {}, true, 0, true},
  };
  active = QString(kFiles);
  apply_metrics();
  // Passing `this` as context ends the connection with the bar. The explicit update is needed for
  // themes that change colours but not railW.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
    apply_metrics();
    update();
  });
}

// The pointer leads into the vector, so it holds only until the vector is resized; the methods
// here don't resize it after construction.
ActivityBar::Item* ActivityBar::find_item(const QString& id) {
  for (Item& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

void ActivityBar::activateItem(const QString& id) {
  const Item* item = find_item(id);
  if (!item || !item->enabled) return;
  // The gear leaves the highlight where it was, so the current panel's icon stays lit.
  if (id != kGear) {
    active = id;
    update();
  }
  // Emitted even when `id` was already active, so a second click on the lit icon is reported too.
  emit activated(id);
}

// The id is stored unchecked: one that matches no item leaves the bar without a highlight, and a
// disabled item keeps its faded look.
void ActivityBar::setActive(const QString& id) {
  active = id;
  update();
}

void ActivityBar::setItemEnabled(const QString& id, bool enabled) {
  if (Item* item = find_item(id)) {
    item->enabled = enabled;
    update();
  }
}

void ActivityBar::setBadge(const QString& id, int count) {
  if (Item* item = find_item(id)) {
    item->badge = count;
    update();
  }
}

void ActivityBar::apply_metrics() {
  const int rail = ThemeManager::instance().tokens().railW;
  setFixedWidth(rail);
  // The gear's cell is counted, so at minimum height it sits right below the top run. With a railW
  // of 48, six items need 292 px: the fifth cell covers 196 to 243 and the gear starts at 244.
  setMinimumHeight(rail * static_cast<int>(items.size()) + kTopInset);
}

// A bottom item ignores its index, so two of them would share one square. The index must be valid,
// since at() throws otherwise.
QRect ActivityBar::cell_rect(int index) const {
  const int rail = ThemeManager::instance().tokens().railW;
  const Item& item = items.at(static_cast<std::size_t>(index));
  const int y = item.bottom ? height() - rail : index * rail + kTopInset;
  return {0, y, rail, rail};
}

int ActivityBar::hit_test(const QPoint& point) const {
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (cell_rect(i).contains(point)) return i;
  return -1;
}

QSize ActivityBar::sizeHint() const { return {ThemeManager::instance().tokens().railW, kHintHeight}; }

void ActivityBar::mousePressEvent(QMouseEvent* event) {
  const int index = hit_test(event->position().toPoint());
  // The inset and the gap above the gear belong to no cell; the base class ignores such a press,
  // which lets it travel on to the parent.
  if (index < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  activateItem(items[static_cast<std::size_t>(index)].id);
}

void ActivityBar::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tokens.chrome);
  painter.setPen(tokens.border);
  painter.drawLine(width() - 1, 0, width() - 1, height());
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    paint_item(painter, items[static_cast<std::size_t>(i)], cell_rect(i), tokens.railIcon);
}

void ActivityBar::paint_item(QPainter& painter, const Item& item, const QRect& cell, int icon_size) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int rail = cell.width();
  const int y = cell.top();
  const bool is_active = item.id == active;
  QColor color = is_active ? tokens.text : tokens.textFaint;
  if (!item.enabled) {
    color = tokens.textFaint;
    color.setAlphaF(kDisabledAlpha);
  }
  // Both corners are inclusive, so the bar is 2 px wide and stops 8 px short of each cell edge:
  // with a 48 px rail it covers rows y + 8 to y + 39.
  if (is_active && item.enabled) painter.fillRect(QRect(QPoint(0, y + 8), QPoint(1, y + rail - 9)), tokens.accent);

  const QRect square((rail - 1) / 2 - icon_size / 2, (2 * y + rail - 1) / 2 - icon_size / 2, icon_size, icon_size);
  if (item.id == kGear) {
    paint_gear(painter, square, color);
  } else {
    // The document is built anew at each paint with the colour already in it, so a theme or state
    // change leaves no stale icon behind.
    QSvgRenderer renderer(vector_icon_document(path_elements(item.path_data), color));
    renderer.render(&painter, square);
  }

  if (item.badge <= 0) return;
  // Inclusive corners again: rail - 21 to rail - 8 is 14 columns and y + 6 to y + 19 is 14 rows.
  // These offsets must change together with kBadgeSize, or the half-side radius no longer gives a
  // circle.
  const QRect badge(QPoint(rail - 21, y + 6), QPoint(rail - 8, y + 19));
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokens.accent);
  painter.drawRoundedRect(badge, kBadgeSize / 2.0, kBadgeSize / 2.0);
  QFont font = painter.font();
  font.setPixelSize(kBadgePixelSize);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.setPen(tokens.accentText);
  painter.drawText(badge, Qt::AlignCenter, QString::number(item.badge));
}

// Writes the colour into the SVG text before rendering. "#rrggbb" carries no alpha, so a disabled
// gear gets its fading from the painter's opacity instead.
void ActivityBar::paint_gear(QPainter& painter, const QRect& square, const QColor& color) const {
  QFile file{QString(kGearResource)};
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray svg = file.readAll();
  svg.replace("currentColor", color.name(QColor::HexRgb).toUtf8());
  QSvgRenderer renderer(svg);
  painter.setOpacity(color.alphaF());
  renderer.render(&painter, square);
  // The same painter goes on to draw the badge and later items, which must not inherit the fading.
  painter.setOpacity(1.0);
}

}  // namespace kiv_app
