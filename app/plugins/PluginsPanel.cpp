/*
 * Builds a scrolling list of plug-in rows in two groups and reports switch changes. set_plugins
 * stores the rows and calls rebuild, which splits them by their sandboxed flag and has build_group
 * and build_row make fresh widgets. The stored rows are the single source for every rebuild, so
 * on_toggled writes a new switch state into them before it emits the signal. Colours come from the
 * theme by two routes, the style sheet and the icon pixmaps, and a theme change therefore needs
 * both apply_theme and rebuild.
 */
#include "app/plugins/PluginsPanel.h"

#include "app/help/HelpTarget.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/RebuildHold.h"
#include "app/widgets/ThemeWhenShown.h"
#include "app/widgets/ToggleSwitch.h"
#include "app/widgets/VectorIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kiv_app {

namespace {

const QString kCheckIcon = QStringLiteral("<path d='M5 13 l4 4 9-10'/>");
const QString kPadlockIcon =
    QStringLiteral("<rect x='5' y='11' width='14' height='9' rx='1.5'/><path d='M7 11V8a5 5 0 0 1 10 0v3'/>");
const QString kBoltIcon = QStringLiteral("<path d='M13 3 L6 13 h5 l-1 8 L18 11 h-5 z'/>");

// The colour is painted into the pixmap, so a later style sheet cannot change it; only a new label
// can.
QLabel* icon_label(const QString& body, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(vector_icon(body, color, size).pixmap(size, size));
  return label;
}

// The object name is what the selectors in style_sheet match, so a name changed here must change
// there too.
QLabel* named_label(const QString& text, const char* object_name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(object_name));
  return label;
}

}  // namespace

PluginsPanel::PluginsPanel(QWidget* parent) : QWidget(parent) {
  help::set_context(this, help::kPluginsLink);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(named_label(tr("Plugins"), "pluginHead", this));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("pluginScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll, 1);

  auto* content = new QWidget(scroll);
  list_layout = new QVBoxLayout(content);
  list_layout->setContentsMargins(0, 0, 0, 0);
  list_layout->setSpacing(0);
  // This stretch keeps the groups at the top and must stay the last item, because rebuild counts
  // on it.
  list_layout->addStretch();
  scroll->setWidget(content);

  // The sheet is set before the rebuild so that the new widgets are made under the new theme.
  new ThemeWhenShown(this, [this] {
    apply_theme();
    rebuild();
  });
  // Sets just the style sheet; the groups appear with the first rebuild.
  apply_theme();
}

// Values fill %1 to %8 by position, and a number used twice gets the same value: %2 is the panel
// colour for both the heading and the scroll area. A value inserted in the middle would shift
// every later number.
QString PluginsPanel::style_sheet(const ThemeTokens& tokens) {
  // One substitution with every value at once, so a font family is never
  // scanned for placeholders.
  return QStringLiteral(
             "QLabel#pluginHead { color:%1; background:%2; padding:8px 10px; font-size:11px; font-weight:600; "
             "letter-spacing:0.6px; }"
             "QScrollArea#pluginScroll { background:%2; border:none; }"
             "QWidget#pluginGroupHead { background:%3; }"
             "QLabel#pluginGroupTitle { color:%4; font-size:10px; font-weight:600; letter-spacing:0.5px; }"
             "QLabel#pluginName { color:%5; font-family:%6; font-size:12px; }"
             "QLabel#pluginVer, QLabel#pluginCore { color:%4; border:1px solid %7; border-radius:3px; "
             "padding:0 4px; font-size:10px; }"
             "QLabel#pluginMeta { color:%8; font-size:11px; }"
             "QLabel#pluginEmpty { color:%8; font-size:11px; font-style:italic; }")
      .arg(tokens.textDim.name(), tokens.panel.name(), css_rgba(tokens.accentDim), tokens.textDim.name(),
           tokens.text.name(), tokens.mono, css_rgba(tokens.border), tokens.textFaint.name());
}

void PluginsPanel::apply_theme() { setStyleSheet(style_sheet(ThemeManager::instance().tokens())); }

void PluginsPanel::set_plugins(const QList<PluginRowInfo>& new_rows) {
  rows = new_rows;
  rebuild();
}

void PluginsPanel::rebuild() {
  RebuildHold hold(this);
  // Stops at one item to spare the stretch. With two groups the count goes 3, 2, 1, and on a first
  // run the loop does nothing.
  while (list_layout->count() > 1) {
    QLayoutItem* item = list_layout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so the old group is hidden now or it would still show.
      // Waiting also keeps a switch alive when a rebuild is started from its own signal.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over the layout item, and deleting it does not delete the widget it held.
    delete item;
  }
  QList<PluginRowInfo> native;
  QList<PluginRowInfo> sandboxed;
  // Appending in turn keeps the given order within each group.
  for (const PluginRowInfo& row : rows) (row.sandboxed ? sandboxed : native).append(row);
  // Positions 0 and 1 lie before the stretch. The groups are made without a parent, and inserting
  // them gives them one.
  list_layout->insertWidget(0, build_group(false, native));
  list_layout->insertWidget(1, build_group(true, sandboxed));
}

QWidget* PluginsPanel::build_group(bool sandboxed, const QList<PluginRowInfo>& group_rows) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* group = new QWidget;
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* head = new QWidget(group);
  head->setObjectName(QStringLiteral("pluginGroupHead"));
  head->setAttribute(Qt::WA_StyledBackground);
  auto* head_layout = new QHBoxLayout(head);
  head_layout->setContentsMargins(10, 6, 10, 6);
  head_layout->setSpacing(8);
  head_layout->addWidget(sandboxed ? icon_label(kPadlockIcon, tokens.warn, kGroupIconSize, head)
                                   : icon_label(kCheckIcon, tokens.add, kGroupIconSize, head));
  auto* title = new ElidedLabel(sandboxed ? tr("SANDBOXED  \u00b7  WASM \u00b7 isolated")
                                          : tr("TRUSTED  \u00b7  native \u00b7 C ABI v1"),
                                head);
  title->setObjectName(QStringLiteral("pluginGroupTitle"));
  // The stretch factor gives the title all the width the icon leaves, and the label shortens its
  // text when that is too little.
  head_layout->addWidget(title, 1);
  layout->addWidget(head);

  for (const PluginRowInfo& row : group_rows) layout->addWidget(build_row(row));
  // An empty group keeps its head and gets one line of text, so both groups are present at all
  // times.
  if (group_rows.isEmpty()) {
    QLabel* empty =
        named_label(sandboxed ? tr("WASM tier not available yet") : tr("No plugins loaded"), "pluginEmpty", group);
    empty->setContentsMargins(12, 8, 12, 10);
    layout->addWidget(empty);
  }
  return group;
}

QWidget* PluginsPanel::build_row(const PluginRowInfo& row) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("pluginRow"));
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(12, 6, 10, 6);
  layout->setSpacing(8);
  layout->addWidget(row.sandboxed ? icon_label(kPadlockIcon, tokens.warn, kRowIconSize, widget)
                                  : icon_label(kBoltIcon, tokens.accent, kRowIconSize, widget));

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* first_line = new QHBoxLayout;
  first_line->setContentsMargins(0, 0, 0, 0);
  first_line->setSpacing(6);
  auto* name = new ElidedLabel(row.name, widget);
  name->setObjectName(QStringLiteral("pluginName"));
  first_line->addWidget(name);
  if (!row.version.isEmpty()) first_line->addWidget(named_label(row.version, "pluginVer", widget));
  // Takes up the spare width, which keeps the version badge next to the name.
  first_line->addStretch();
  column->addLayout(first_line);
  QString meta = row.role;
  // The separator goes in only with a description, so a row without one ends at its role.
  if (!row.description.isEmpty()) meta += QString::fromUtf16(kRoleSeparator) + row.description;
  auto* meta_label = new ElidedLabel(meta, widget);
  meta_label->setObjectName(QStringLiteral("pluginMeta"));
  column->addWidget(meta_label);
  layout->addLayout(column, 1);

  if (row.core) {
    layout->addWidget(named_label(tr("core"), "pluginCore", widget));
  } else {
    auto* toggle = new ToggleSwitch(widget);
    // Set before the connection below, so showing the stored state does not count as a change by
    // the user and emits no pluginToggled.
    toggle->setChecked(row.enabled);
    // The id is captured by value because the row belongs to a list that is gone once rebuild
    // returns.
    connect(toggle, &QAbstractButton::toggled, this, [this, id = row.id](bool on) { on_toggled(id, on); });
    layout->addWidget(toggle);
  }
  return widget;
}

void PluginsPanel::on_toggled(const QString& id, bool enabled) {
  // The loop does not stop at the first match, as ids may repeat. A listener that reads plugins()
  // or causes a rebuild during the signal finds the new state; an id with no row is still
  // reported.
  for (PluginRowInfo& row : rows) {
    if (row.id == id) row.enabled = enabled;
  }
  emit pluginToggled(id, enabled);
}

}  // namespace kiv_app
