// The Reading and documents category: the page width, zoom and colours of
// the rich-text reading view.
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/Slider.h"
#include "app/settingspage/Stepper.h"

namespace kiv_app {

// The stored values are read once, while the rows are built; after that the slider and the
// segments write each change straight to the store, with no apply step.
void SettingsView::add_reading_rows(const Column& column) {
  using namespace settings;
  SettingsStore& store = SettingsStore::instance();

  column.head(tr("Layout"));
  // The page width runs from 400 to 1000 px in steps of 10.
  column.row(tr("Page width"), QString(), make_stepper(kReadingPageWidth, 400, 1000, 10, tr("px")));
  auto* zoom = new Slider;
  zoom->configure(50, 300, QStringLiteral("%"));
  zoom->set_value(store.value(QString(kReadingZoomPct)).toInt());
  connect(zoom, &Slider::changed, zoom,
          [](int value) { SettingsStore::instance().setValue(QString(kReadingZoomPct), value); });
  column.row(tr("Default zoom"), QString(), zoom);

  column.head(tr("Reading colors"));
  auto* preset = new Segmented;
  preset->set_options({tr("Match theme"), tr("Paper")});
  // Only the exact text "paper" selects the second segment. Any other stored value shows as "Match
  // theme" and stays stored until the user picks a segment.
  preset->set_index(store.value(QString(kReadingColorPreset)).toString() == QLatin1StringView("paper") ? 1 : 0);
  // The handler stores fixed words, not the translated captions, so the setting survives a change
  // of language.
  connect(preset, &Segmented::changed, preset, [](int index) {
    SettingsStore::instance().setValue(QString(kReadingColorPreset),
                                       index == 1 ? QStringLiteral("paper") : QStringLiteral("theme"));
  });
  column.row(tr("Preset"), QString(), preset);
}

}  // namespace kiv_app
