// The Editor category: what the text view draws.
#include <QVBoxLayout>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/Stepper.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

// The switches and the stepper load and store their own settings under the key they are given, so
// only the whitespace strip needs its mapping written out here.
void SettingsView::add_editor_rows(const Column& column) {
  using namespace settings;
  column.head(tr("Display"));
  column.row(tr("Line numbers"), QString(), make_toggle(kEditorLineNumbers));
  column.row(tr("Current line highlight"), QString(), make_toggle(kEditorCurrentLine));
  column.row(tr("Wrap long lines"), tr("Word wrap"), make_toggle(kEditorWordWrap));

  // Read as the editor reads it: exactly "none" or "all", anything else the selection.
  auto* whitespace = new Segmented;
  whitespace->set_options({tr("None"), tr("Selection only"), tr("All")});
  const QString shown = SettingsStore::instance().value(QString(kEditorWhitespace)).toString();
  // Segment order and stored values are mapped here and again in the handler, so both change
  // together with the options. An unknown text such as "tabs" shows as 1, the selection, and stays
  // stored until another segment is clicked, because clicking the current one emits nothing.
  whitespace->set_index(shown == kWhitespaceNone ? 0 : shown == kWhitespaceAll ? 2 : 1);
  connect(whitespace, &Segmented::changed, whitespace, [](int index) {
    const QLatin1StringView value = index == 0 ? kWhitespaceNone : index == 1 ? kWhitespaceSelection : kWhitespaceAll;
    SettingsStore::instance().setValue(QString(kEditorWhitespace), QString(value));
  });
  column.row(tr("Show whitespace characters"), QString(), whitespace);

  column.row(tr("Line ending markers"), tr("CR, LF and CRLF are drawn as different arrows"),
             make_toggle(kEditorEolMarkers));
  column.row(tr("Code folding markers"), QString(), make_toggle(kEditorFoldMarkers));
  column.row(tr("Column grid for wide characters"), tr("CJK characters and emoji occupy a whole number of columns"),
             make_toggle(kEditorCellGrid));
  // Limits the caret to 1 to 4 px in steps of 1.
  column.row(tr("Caret width"), QString(), make_stepper(kEditorCaretWidth, 1, 4, 1, tr("px")));
}

}  // namespace kiv_app
