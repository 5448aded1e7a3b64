// The Fonts category: family and size of the editor, interface and
// side-panel fonts, the editor's line height, and a preview of the editor
// font.
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/FontManager.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/FontFamilies.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/SettingsLists.h"
#include "app/settingspage/SettingsPreviews.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/Stepper.h"

namespace kiv_app {

namespace {

QVariant stored(QLatin1StringView key) { return SettingsStore::instance().value(QString(key)); }

// A family picker on `key`. A stored family that is not offered (not
// installed, or a list typed elsewhere) stays visible and selected.
Picker* family_picker(QLatin1StringView key, QStringList items) {
  const QString family = stored(key).toString();
  if (!items.contains(family)) items.prepend(family);
  auto* picker = new Picker;
  picker->set_items(items);
  picker->set_value(family);
  return picker;
}

void write(QLatin1StringView key, const QVariant& value) { SettingsStore::instance().setValue(QString(key), value); }

}  // namespace

void SettingsView::add_font_rows(const Column& column) {
  QLabel* preview = make_preview(font_preview_html());
  // A family the rich text cannot find ("monospace" among them) falls back
  // to the label's font: the editor's own, so the sample stays fixed-pitch.
  preview->setFont(FontManager::instance().editorFont());
  const auto refresh_preview = [preview] {
    preview->setFont(FontManager::instance().editorFont());
    preview->setText(font_preview_html());
  };

  column.head(tr("Editor · code"));
  Picker* editor_family = family_picker(settings::kFontEditorFamily, installed_family_items(kEditorFontPresets, true));
  connect(editor_family, &Picker::changed, preview, [refresh_preview](const QString& family) {
    write(settings::kFontEditorFamily, family);
    refresh_preview();
  });
  column.row(tr("Font family"), QString(), editor_family);
  column.row(tr("Size"), QString(), make_stepper(settings::kFontEditorSize, 4, 24, 1, tr("pt"), preview, refresh_preview));

  QStringList heights = kLineHeights;
  const double height = stored(settings::kFontEditorLineHeight).toDouble();
  QString current;
  for (const QString& choice : heights)
    if (choice.toDouble() == height) current = choice;
  if (current.isEmpty()) {
    current = QString::number(height, 'g', 3);
    if (!heights.contains(current)) heights.prepend(current);
  }
  auto* line_height = new Picker;
  line_height->set_items(heights);
  line_height->set_value(current);
  connect(line_height, &Picker::changed, preview, [refresh_preview](const QString& choice) {
    write(settings::kFontEditorLineHeight, choice.toDouble());
    refresh_preview();
  });
  column.row(tr("Line height"), QString(), line_height);
  column.layout->addSpacing(12);
  column.layout->addWidget(preview);

  const struct {
    const char* head;
    QLatin1StringView family;
    QLatin1StringView size;
  } others[] = {
      {QT_TR_NOOP("Interface · menus, tabs, status bar"), settings::kFontUiFamily, settings::kFontUiSize},
      {QT_TR_NOOP("Side panels · tree, Source Control"), settings::kFontPanelFamily, settings::kFontPanelSize},
  };
  for (const auto& group : others) {
    column.head(tr(group.head));
    Picker* family = family_picker(group.family, installed_family_items(kUiFontPresets, false));
    connect(family, &Picker::changed, family, [key = group.family](const QString& value) { write(key, value); });
    column.row(tr("Font family"), QString(), family);
    column.row(tr("Size"), QString(), make_stepper(group.size, 4, 24, 1, tr("px")));
  }
}

}  // namespace kiv_app
