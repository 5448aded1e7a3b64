// The frame every category shares: the page with its centred column and
// title, the rows, boolean switches and command buttons, and the swap of
// the old page for the new one.
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/settings/SettingsStore.h"
#include "app/settingspage/GroupHead.h"
#include "app/settingspage/SearchRulesBlocks.h"
#include "app/settingspage/SettingsLists.h"
#include "app/settingspage/Stepper.h"
#include "app/settingspage/SettingsView.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

void SettingsView::Column::head(const QString& text) const { layout->addWidget(make_group_head(text)); }

// The finished row is returned so that a caller can control it later, as the language rows do to
// hide the restart row.
QWidget* SettingsView::Column::row(const QString& label, const QString& hint, QWidget* control) const {
  QWidget* made = make_row(label, hint, control);
  layout->addWidget(made);
  return made;
}

// Builds the whole new page first and only then swaps it with the old one, so the members
// describing the page keep pointing at live widgets until the end. An id that matches no branch
// gives a page with only the title.
void SettingsView::build_content(const QString& id) {
  // An edit still open in the rule boxes is saved before its widgets go.
  if (content_column)
    if (auto* blocks = content_column->findChild<SearchRulesBlocks*>()) blocks->apply_pending();
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* page = new QWidget;
  auto* page_layout = new QHBoxLayout(page);
  page_layout->setContentsMargins(28, 14, 28, 36);
  // This stretch and the one after the column share the spare width, which keeps the column
  // centred.
  page_layout->addStretch(1);
  auto* column = new QWidget(page);
  column->setMaximumWidth(kColumnMaxWidth);
  auto* column_layout = new QVBoxLayout(column);
  column_layout->setContentsMargins(0, 0, 0, 0);
  column_layout->setSpacing(0);
  page_layout->addWidget(column);
  page_layout->addStretch(1);

  auto* title = new QLabel(category_title(id), column);
  title->setStyleSheet(QStringLiteral("color:%1; font-size:19px; font-weight:600;").arg(tokens.text.name()));
  column_layout->addWidget(title);
  column_layout->addSpacing(14);

  const Column rows{column_layout};
  if (id == QLatin1StringView("appearance"))
    add_appearance_rows(rows);
  else if (id == QLatin1StringView("fonts"))
    add_font_rows(rows);
  else if (id == QLatin1StringView("editor"))
    add_editor_rows(rows);
  else if (id == QLatin1StringView("indent"))
    add_indent_rows(rows);
  else if (id == QLatin1StringView("files"))
    add_file_rows(rows);
  else if (id == QLatin1StringView("search"))
    add_search_rows(rows);
  else if (id == QLatin1StringView("reading"))
    add_reading_rows(rows);
  else if (id == kUpdatesCategory && is_valid_category(id))
    add_update_rows(rows);
  // Takes up the height left over, so short categories keep their rows at the top.
  column_layout->addStretch(1);

  // A control of the old page may be what asked for this build.
  if (QWidget* old = scroll_area->takeWidget()) old->deleteLater();
  // The scroll area owns its widget, and setWidget deletes one still in place immediately. Taking
  // the old page out first and deleting it later lets a signal handler of one of its controls
  // finish.
  scroll_area->setWidget(page);
  // These must be replaced in the same pass, since the old values refer to the page waiting for
  // deletion; the next build searches content_column for open rule boxes.
  page_widget = page;
  content_column = column;
  title_label = title;
  apply_content_width();
}

// Puts the label and optional hint on the left and the control on the right. The row takes over
// the control as its child but has no parent itself until the caller adds it to a layout.
QWidget* SettingsView::make_row(const QString& label, const QString& hint, QWidget* control) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QHBoxLayout(row);
  const int margin = ThemeManager::instance().direction() == ThemeDirection::graphite ? 8 : 11;
  layout->setContentsMargins(0, margin, 0, margin);
  layout->setSpacing(20);

  auto* text = new QVBoxLayout;
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(2);
  auto* label_widget = new QLabel(label, row);
  label_widget->setStyleSheet(QStringLiteral("color:%1; font-size:13px;").arg(tokens.text.name()));
  text->addWidget(label_widget);
  if (!hint.isEmpty()) {
    auto* hint_widget = new QLabel(hint, row);
    // A hint is shown literally, even if its text looks like markup.
    hint_widget->setTextFormat(Qt::PlainText);
    hint_widget->setWordWrap(true);
    hint_widget->setStyleSheet(QStringLiteral("color:%1; font-size:11px;").arg(tokens.textDim.name()));
    text->addWidget(hint_widget);
  }
  // Only the text column stretches, which pushes the control to the right edge.
  layout->addLayout(text, 1);
  control->setParent(row);
  layout->addWidget(control, 0, Qt::AlignVCenter);

  // The style sheet selects by this name, so the top border is drawn for the row alone and not for
  // the labels and controls inside it.
  row->setObjectName(QStringLiteral("settingsRow"));
  row->setStyleSheet(QStringLiteral("QWidget#settingsRow { border-top:1px solid %1; }").arg(css_rgba(tokens.border)));
  return row;
}

ToggleSwitch* SettingsView::make_toggle(QLatin1StringView key) {
  auto* toggle = new ToggleSwitch;
  // Set before connecting, so loading the stored value does not write it again.
  toggle->setChecked(SettingsStore::instance().value(QString(key)).toBool());
  connect(toggle, &QAbstractButton::toggled, toggle,
          [key](bool on) { SettingsStore::instance().setValue(QString(key), on); });
  return toggle;
}

// Each change is stored first and `after` runs next, so it can already read the new value; it may
// be empty. `context` limits the connection's life: once that object is destroyed, changes are no
// longer stored. Without one, the stepper itself is used.
Stepper* SettingsView::make_stepper(QLatin1StringView key, int minimum, int maximum, int step, const QString& suffix,
                                    QObject* context, std::function<void()> after) {
  auto* stepper = new Stepper;
  stepper->configure(minimum, maximum, step, suffix);
  stepper->set_value(SettingsStore::instance().value(QString(key)).toInt());
  connect(stepper, &Stepper::changed, context ? context : stepper, [key, after = std::move(after)](int value) {
    SettingsStore::instance().setValue(QString(key), value);
    if (after) after();
  });
  return stepper;
}

QWidget* SettingsView::make_button(const QString& caption, const char* property) {
  auto* button = new QWidget;
  button->setObjectName(QStringLiteral("settingsResetBtn"));
  button->setAttribute(Qt::WA_StyledBackground);
  button->setFixedHeight(30);
  button->setCursor(Qt::PointingHandCursor);
  // Buttons made here share one object name, so this property, named by the caller, is what tells
  // one command from another.
  button->setProperty(property, true);
  // A plain QWidget has no clicked signal, so its mouse events are passed to this view's event
  // filter.
  button->installEventFilter(this);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(14, 0, 14, 0);
  auto* text = new QLabel(caption, button);
  text->setObjectName(QStringLiteral("settingsResetText"));
  // The button, not its caption, takes the click.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(text);
  return button;
}

}  // namespace kiv_app
