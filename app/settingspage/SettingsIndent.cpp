// The Indentation category: tabs or spaces, the width, detection from the
// open file, auto-indent, and a preview of the indentation.
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsPreviews.h"
#include "app/settingspage/SettingsView.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

namespace {

// Fixed texts: the widths offered.
const QStringList kIndentWidths{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("8")};
// Where a stored width that is not offered is shown.
constexpr int kDefaultWidthIndex = 2;

}  // namespace

void SettingsView::add_indent_rows(const Column& column) {
  using namespace settings;
  SettingsStore& store = SettingsStore::instance();
  QLabel* preview = make_preview(indent_preview_html());

  column.head(tr("Indentation"));
  auto* type = new Segmented;
  type->set_options({tr("Tabs"), tr("Spaces")});
  type->set_index(store.value(QString(kIndentType)).toString() == kIndentTabs ? 0 : 1);
  connect(type, &Segmented::changed, preview, [preview](int index) {
    SettingsStore::instance().setValue(QString(kIndentType), QString(index == 0 ? kIndentTabs : kIndentSpaces));
    preview->setText(indent_preview_html());
  });
  column.row(tr("Indent type"), QString(), type);

  // A stored width that is not offered stays stored until another is chosen.
  auto* width = new Segmented;
  width->set_options(kIndentWidths);
  const qsizetype offered = kIndentWidths.indexOf(QString::number(store.value(QString(kIndentWidth)).toInt()));
  width->set_index(offered < 0 ? kDefaultWidthIndex : int(offered));
  connect(width, &Segmented::changed, preview, [preview](int index) {
    SettingsStore::instance().setValue(QString(kIndentWidth), kIndentWidths.value(index).toInt());
    preview->setText(indent_preview_html());
  });
  column.row(tr("Indent size"), tr("Tab width in columns"), width);

  // While the file decides, the configured type and width do not apply.
  auto* detect = new ToggleSwitch;
  detect->setChecked(store.value(QString(kIndentAutoDetect)).toBool());
  type->set_dimmed(detect->isChecked());
  width->set_dimmed(detect->isChecked());
  connect(detect, &QAbstractButton::toggled, detect, [type, width](bool on) {
    SettingsStore::instance().setValue(QString(kIndentAutoDetect), on);
    type->set_dimmed(on);
    width->set_dimmed(on);
  });
  column.row(tr("Auto-detect from open file"), tr("Guess type and width from content"), detect);
  column.row(tr("Auto-indent new line"), QString(), make_toggle(kIndentAutoIndent));

  column.layout->addSpacing(12);
  column.layout->addWidget(preview);
}

}  // namespace kiv_app
