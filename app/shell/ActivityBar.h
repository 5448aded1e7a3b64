// The painted column at the left edge of the main window. Each item switches
// the side panel beside it (folders, find in files, source control,
// plug-ins); the gear at the bottom opens the settings page. The bar holds
// no panel itself: it highlights one item, marks items disabled, draws
// counts on icons, and reports clicks through `activated`.
//
//   auto* bar = new ActivityBar(central);
//   bar->setItemEnabled(ActivityBar::kBook, false);
//   connect(bar, &ActivityBar::activated, window, &MainWindow::on_activity);
//
// Metrics come from the current theme (`railW`, `railIcon`) and follow
// ThemeManager::themeChanged. GUI thread only.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLatin1StringView>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class QMouseEvent;
class QPaintEvent;
class QPainter;

namespace kiv_app {

class ActivityBar : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString id;
    QByteArray path_data;  // SVG path data of the icon, one path per line
    bool enabled = true;
    int badge = 0;         // drawn on the icon when above 0
    bool bottom = false;   // at the bottom of the bar, not in the top run
  };

  // The item ids.
  static constexpr QLatin1StringView kFiles{"files"};
  static constexpr QLatin1StringView kSearch{"search"};
  static constexpr QLatin1StringView kGit{"git"};
  static constexpr QLatin1StringView kPlugin{"plugin"};
  static constexpr QLatin1StringView kBook{"book"};
  static constexpr QLatin1StringView kGear{"gear"};

  // The filled gear drawn for kGear; its paths use "currentColor".
  static constexpr QLatin1StringView kGearResource{":/icons/settings.svg"};
  // The top run starts this far below the bar's top; the minimum height
  // adds the same room to the cells, px.
  static constexpr int kTopInset = 4;
  // The height of sizeHint, px.
  static constexpr int kHintHeight = 200;
  // A disabled item's colour is textFaint at this alpha.
  static constexpr double kDisabledAlpha = 0.4;
  // The badge circle's side and its count's pixel size.
  static constexpr int kBadgeSize = 14;
  static constexpr int kBadgePixelSize = 9;

  explicit ActivityBar(QWidget* parent = nullptr);

  const std::vector<Item>& item_list() const { return items; }
  // The highlighted item's id; empty when nothing is highlighted.
  const QString& active_id() const { return active; }

  // For an enabled item `id`: highlights it (unless it is the gear, which
  // only reports), then emits activated. Unknown or disabled ids do nothing.
  void activateItem(const QString& id);
  // Highlights `id` (nothing for an empty id) without a signal.
  void setActive(const QString& id);
  // Unknown ids are ignored by both.
  void setItemEnabled(const QString& id, bool enabled);
  void setBadge(const QString& id, int count);

  // Fixed width railW, minimum height railW per item plus kTopInset.
  void apply_metrics();
  // The railW square of item `index` (bottom items against the bar's
  // bottom edge).
  QRect cell_rect(int index) const;
  // The first item whose cell holds `point`, or -1.
  int hit_test(const QPoint& point) const;
  QSize sizeHint() const override;

 signals:
  void activated(const QString& id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Item* find_item(const QString& id);
  void paint_item(QPainter& painter, const Item& item, const QRect& cell, int icon_size) const;
  void paint_gear(QPainter& painter, const QRect& square, const QColor& color) const;

  std::vector<Item> items;
  QString active;
};

}  // namespace kiv_app
