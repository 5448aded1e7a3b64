/*
 * Builds the frame of the settings page, with a category rail on the left and a toolbar above a
 * scrolling column, and handles its clicks. The current category id is the shared state: the rail
 * marks it, the content is built from it, and a reset applies to it. Clicks arrive through one
 * event filter that tells widgets apart by their dynamic properties. A category change, a theme
 * change or a reset replaces widgets instead of updating them, so pointers to rail items must not
 * be kept across a rebuild.
 */
#include "app/settingspage/SettingsView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/help/HelpTarget.h"
#include "app/services/SidecarStore.h"
#include "app/settingspage/SettingsLists.h"
#include "app/theme/ThemeStyle.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateService.h"
#include "app/widgets/RebuildHold.h"
#include "app/widgets/ThemeWhenShown.h"
#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

const QString kResetMarkup =
    QStringLiteral("<path d='M4 12l5-5'/><path d='M4 12l5 5'/><path d='M4 12h11a4.5 4.5 0 0 1 0 9h-2.5'/>");
constexpr int kResetIconSize = 14;
constexpr int kRailIconSize = 16;

// Returns a reference to a function-local variable, which lets set_updates_probe replace the value
// in place.
SettingsView::UpdatesProbe& updates_probe() {
  static SettingsView::UpdatesProbe probe = nullptr;
  return probe;
}

// A probe, when set, overrides the platform's answer. The rail and is_valid_category both ask
// here, so a hidden category cannot be opened by its id either.
bool updates_on_offer() {
  const SettingsView::UpdatesProbe probe = updates_probe();
  return probe ? probe() : updates::updates_supported();
}

// The page's corners: the theme's radius less 2, never below 0.
int corner_radius() { return std::max(ThemeManager::instance().tokens().radius - 2, 0); }

// One painted row of the rail: the category's icon and title, on the
// accent wash with a bar at the left while it is the shown category.
class RailItem : public QWidget {
 public:
  RailItem(const QString& icon, const QString& title, bool active, QWidget* parent)
      : QWidget(parent), icon_path(icon), title_text(title), is_active(active) {}

 protected:
  // Colours are read from the theme at each paint, so the item holds none that could go stale.
  void paintEvent(QPaintEvent*) override {
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (is_active) {
      const int radius = corner_radius();
      painter.setPen(Qt::NoPen);
      painter.setBrush(tokens.accentDim);
      painter.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
      painter.setBrush(tokens.accent);
      // The bar is 2 px wide and stays 6 px clear of the top and bottom: 20 px high in a 32 px
      // row.
      painter.drawRoundedRect(QRectF(0, 6, 2, h - 12), 1, 1);
    }
    const QIcon icon = vector_icon(icon_path, is_active ? tokens.accent : tokens.textFaint, kRailIconSize);
    // Centred by integer division: a 32 px row puts the icon at y = 8, a 29 px row at y = 6.
    painter.drawPixmap(10, (h - kRailIconSize) / 2, icon.pixmap(kRailIconSize, kRailIconSize));

    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(is_active ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(is_active ? tokens.text : tokens.textDim);
    // The text starts 9 px after the icon, which ends at x = 26, and stops 8 px before the right
    // edge.
    painter.drawText(QRect(35, 0, w - 43, h), Qt::AlignLeft | Qt::AlignVCenter, title_text);
  }

 private:
  QString icon_path;
  QString title_text;
  bool is_active;
};

}  // namespace

// Returns the previous probe so that the caller can put it back; null restores the platform's
// answer. A rail already built changes only at its next rebuild.
SettingsView::UpdatesProbe SettingsView::set_updates_probe(UpdatesProbe probe) {
  return std::exchange(updates_probe(), probe);
}

// An update on offer is either passed on as a signal or, where installing is not possible here,
// left to the download page in the browser. In any other state the click starts a check.
void SettingsView::on_updates_button() {
  updates::UpdateService& service = updates::UpdateService::instance();
  const updates::State state = service.state();
  if (state == updates::State::Available || state == updates::State::Ready) {
    if (service.install_possible())
      emit updateRequested();
    else
      QDesktopServices::openUrl(updates::download_page_url());
    return;
  }
  service.check(updates::Trigger::Manual);
}

SettingsView::SettingsView(QWidget* parent) : QWidget(parent) {
  help::set_context(this, help::kSettingsLink);
  // The page opens on the first entry of kCats, "appearance"; this must be set before the rail and
  // content are built from it.
  current_category = QString(kCats.front().id);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  rail_widget = new QWidget(this);
  rail_widget->setObjectName(QStringLiteral("settingsRail"));
  rail_widget->setAttribute(Qt::WA_StyledBackground);
  rail_widget->setFixedWidth(kRailWidth);
  auto* rail_layout = new QVBoxLayout(rail_widget);
  rail_layout->setContentsMargins(0, 0, 0, 0);
  rail_layout->setSpacing(0);
  outer->addWidget(rail_widget, 0);

  auto* main_column = new QWidget(this);
  auto* main_layout = new QVBoxLayout(main_column);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);

  auto* toolbar = new QWidget(main_column);
  toolbar->setObjectName(QStringLiteral("settingsToolbar"));
  toolbar->setAttribute(Qt::WA_StyledBackground);
  toolbar->setFixedHeight(48);
  auto* toolbar_layout = new QHBoxLayout(toolbar);
  toolbar_layout->setContentsMargins(28, 0, 28, 0);
  toolbar_layout->setSpacing(12);
  // Styled like a search field; searching the settings is not offered.
  auto* filter = new QLabel(tr("Search settings…"), toolbar);
  filter->setObjectName(QStringLiteral("settingsFilter"));
  filter->setFixedHeight(30);
  filter->setMaximumWidth(360);
  toolbar_layout->addWidget(filter, 1);
  toolbar_layout->addStretch(1);

  auto* reset = new QWidget(toolbar);
  reset->setObjectName(QStringLiteral("settingsResetBtn"));
  reset->setAttribute(Qt::WA_StyledBackground);
  reset->setFixedHeight(30);
  reset->setCursor(Qt::PointingHandCursor);
  // eventFilter recognises the button by this property, and the filter installed next brings the
  // clicks there.
  reset->setProperty("isResetButton", true);
  reset->installEventFilter(this);
  auto* reset_layout = new QHBoxLayout(reset);
  reset_layout->setContentsMargins(14, 0, 14, 0);
  reset_layout->setSpacing(7);
  auto* reset_icon = new QLabel(reset);
  reset_icon->setObjectName(QStringLiteral("settingsResetIcon"));
  // Icon and text let the mouse through, so a click on either reaches the button that carries the
  // property and the filter.
  reset_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  reset_layout->addWidget(reset_icon);
  auto* reset_text = new QLabel(tr("Reset section"), reset);
  reset_text->setObjectName(QStringLiteral("settingsResetText"));
  reset_text->setAttribute(Qt::WA_TransparentForMouseEvents);
  reset_layout->addWidget(reset_text);
  toolbar_layout->addWidget(reset);
  main_layout->addWidget(toolbar);

  scroll_area = new QScrollArea(main_column);
  scroll_area->setObjectName(QStringLiteral("settingsScroll"));
  scroll_area->setWidgetResizable(true);
  scroll_area->setFrameShape(QFrame::NoFrame);
  scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport, not the view, is watched because its width is what the content column is fitted
  // to.
  scroll_area->viewport()->installEventFilter(this);
  main_layout->addWidget(scroll_area, 1);
  outer->addWidget(main_column, 1);

  auto* theme_watch = new ThemeWhenShown(this, [this] { refresh(); });
  // Queued, so that a theme change made from a control on this page is handled after that
  // control's own handler has returned; refresh replaces the widgets.
  connect(&ThemeManager::instance(), &ThemeManager::themesChanged, theme_watch, &ThemeWhenShown::on_theme_changed,
          Qt::QueuedConnection);

  // Lets the page itself take the keyboard focus by click or Tab, so that Escape reaches
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  // Runs once the widgets exist, since it looks up the reset icon by name and styles the rail.
  apply_theme();
  build_rail();
  build_content(current_category);
}

// The hold is a local object, so it spans all three steps and ends with the function.
void SettingsView::refresh() {
  RebuildHold hold(this);
  apply_theme();
  build_rail();
  build_content(current_category);
}

bool SettingsView::is_valid_category(const QString& id) {
  // Tested first because kCats lists "updates" even where updates are not offered.
  if (id == kUpdatesCategory && !updates_on_offer()) return false;
  return std::any_of(kCats.begin(), kCats.end(), [&id](const SettingsCategory& category) { return category.id == id; });
}

// An unknown id gives an empty string. Whether updates are offered is not considered here.
QString SettingsView::category_title(const QString& id) {
  for (const SettingsCategory& category : kCats)
    if (category.id == id) return tr(category.title);
  return {};
}

void SettingsView::show_category(const QString& id) {
  if (!is_valid_category(id) || id == current_category) return;
  // Set before the rebuilds, because build_rail compares each category with it to mark the active
  // row.
  current_category = id;
  build_rail();
  build_content(current_category);
}

// The style placeholders are numbered by argument position, and %5 and %6 are used twice, so a new
// colour must be added without shifting the others.
void SettingsView::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString radius = QString::number(corner_radius());
  setStyleSheet(
      QStringLiteral(
          "QWidget#settingsToolbar { background:%1; border-bottom:1px solid %2; }"
          "QLabel#settingsFilter { color:%3; background:%4; border:1px solid %5; border-radius:%6px; "
          "padding:0 10px; font-size:12px; }"
          "QWidget#settingsResetBtn { background:%7; border:1px solid %5; border-radius:%6px; }"
          "QLabel#settingsResetText { color:%8; background:transparent; font-size:12px; }"
          "QScrollArea#settingsScroll { background:%1; border:none; }")
          .arg(tokens.bg.name(), css_rgba(tokens.border), tokens.textFaint.name(), tokens.panel.name(),
               css_rgba(tokens.borderStrong), radius, tokens.elevated.name(), tokens.text.name()));
  // The icon is a picture, not styled text: it follows the theme here.
  if (auto* icon = findChild<QLabel*>(QStringLiteral("settingsResetIcon")))
    icon->setPixmap(vector_icon(kResetMarkup, tokens.textDim, kResetIconSize).pixmap(kResetIconSize, kResetIconSize));
  if (rail_widget)
    rail_widget->setStyleSheet(
        QStringLiteral("QWidget#settingsRail { background:%1; border-right:1px solid %2; }"
                       "QLabel#settingsRailHead { color:%3; background:%1; padding:8px 14px; font-size:11px; "
                       "font-weight:600; letter-spacing:0.6px; }")
            .arg(tokens.panel.name(), css_rgba(tokens.border), tokens.textDim.name()));
  // The cast also yields null for a null pointer, so nothing is styled while there is no title.
  if (auto* title = qobject_cast<QLabel*>(title_label))
    title->setStyleSheet(QStringLiteral("color:%1; font-size:19px; font-weight:600;").arg(tokens.text.name()));
}

void SettingsView::build_rail() {
  QLayout* layout = rail_widget->layout();
  // takeAt hands over the layout item but not its widget, so both are disposed of here. The
  // stretch at the end has no widget and only its item is deleted.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      // The old row may be the very one whose click led here through eventFilter and
      // show_category, so it is deleted only after that event is done.
      widget->deleteLater();
    }
    delete item;
  }
  auto* head = new QLabel(tr("Settings"), rail_widget);
  head->setObjectName(QStringLiteral("settingsRailHead"));
  layout->addWidget(head);

  const bool with_updates = updates_on_offer();
  const int item_height = ThemeManager::instance().direction() == ThemeDirection::graphite ? 29 : 32;
  for (const SettingsCategory& category : kCats) {
    if (category.id == kUpdatesCategory && !with_updates) continue;
    auto* item = new RailItem(QString::fromLatin1(category.icon), tr(category.title), category.id == current_category,
                              rail_widget);
    item->setCursor(Qt::PointingHandCursor);
    item->setFixedHeight(item_height);
    item->setProperty("catId", QString(category.id));
    item->installEventFilter(this);
    layout->addWidget(item);
  }
  // The layout was created as a QVBoxLayout in the constructor, and QLayout itself has no
  // addStretch. The stretch keeps the rows together at the top.
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

void SettingsView::apply_content_width() {
  if (!content_column || !scroll_area) return;
  const int viewport = scroll_area->viewport()->width();
  // A viewport no wider than kColumnRoom leaves nothing for the column, so the width set before is
  // kept.
  if (viewport < kColumnRoom + 1) return;
  // The column follows the viewport less kColumnRoom, held between the minimum and the maximum
  // width.
  content_column->setFixedWidth(std::clamp(viewport - kColumnRoom, kColumnMinWidth, kColumnMaxWidth));
}

// One filter serves the rail rows and the buttons. A property that is not set reads as false, so
// each widget falls through to the branch that names it; handled clicks return true and go no
// further.
bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
    const auto* widget = static_cast<QWidget*>(watched);
    if (widget->property("isResetButton").toBool()) {
      reset_current_category();
      return true;
    }
    if (widget->property("isClearIndexCacheBtn").toBool()) {
      SidecarStore::clear_all();
      return true;
    }
    if (widget->property("isCheckUpdatesBtn").toBool()) {
      // A filter sees the event before the widget can ignore it for being disabled, so a click
      // during a running check or download is dropped here.
      if (widget->isEnabled()) on_updates_button();
      return true;
    }
    if (widget->property("isRestartBtn").toBool()) {
      emit restartRequested();
      return true;
    }
    const QVariant category = widget->property("catId");
    if (category.isValid()) {
      show_category(category.toString());
      return true;
    }
  } else if (event->type() == QEvent::Resize && scroll_area && watched == scroll_area->viewport()) {
    // Does not return true, so the viewport still receives its own resize event.
    apply_content_width();
  }
  return QWidget::eventFilter(watched, event);
}

// Escape only asks to be closed; the owner decides. Other keys go to the base class, which passes
// unhandled ones on to the parent.
void SettingsView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit closeRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kiv_app
