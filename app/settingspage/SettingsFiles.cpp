// The Files category: new documents, the large-file threshold, the recent
// list, the session, autosave, watching files and the line-index cache.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings/EditorSettings.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/Stepper.h"
#include "app/widgets/EncodingDisplayName.h"
#include "app/widgets/ToggleSwitch.h"
#include "editor/encoding/TextEncoding.h"

namespace kiv_app {

void SettingsView::add_file_rows(const Column& column) {
  using namespace settings;
  using editor::encoding::kAllEncodings;
  SettingsStore& store = SettingsStore::instance();

  column.head(tr("Encoding and format"));
  // Built in the order of kAllEncodings, so a caption's position is also the position of its
  // encoding; the handler below depends on this.
  QStringList captions;
  for (const auto encoding : kAllEncodings) captions.append(encoding_display_name(encoding));
  auto* encoding = new Picker;
  encoding->setObjectName(QStringLiteral("newDocEncodingPicker"));
  encoding->set_items(captions);
  // Taken from EditorSettings as an encoding rather than from the store as text, so it is turned
  // into a caption by the same function as the list and can match an entry.
  encoding->set_value(encoding_display_name(EditorSettings::instance().newDocumentEncoding()));
  connect(encoding, &Picker::changed, encoding, [captions](const QString& caption) {
    const qsizetype index = captions.indexOf(caption);
    if (index < 0) return;
    // The encoding's id is stored, not the caption shown. A string_view need not end in a null
    // character, so its length is passed along.
    const std::string_view id = editor::encoding::to_id(kAllEncodings[std::size_t(index)]);
    SettingsStore::instance().setValue(QString(kFileEncoding), QString::fromUtf8(id.data(), qsizetype(id.size())));
  });
  column.row(tr("Encoding for new documents"), QString(), encoding);

  auto* eol = new Segmented;
  eol->set_options({QStringLiteral("LF"), QStringLiteral("CRLF"), QStringLiteral("CR")});
  const QString stored_eol = store.value(QString(kFileEol)).toString();
  // Only "cr" and "crlf" are recognised in exactly this form; anything else, including no value,
  // shows as LF. The handler maps the indexes back in the same order: 0 is "lf", 1 is "crlf", 2 is
  // "cr".
  eol->set_index(stored_eol == QLatin1StringView("cr") ? 2 : stored_eol == QLatin1StringView("crlf") ? 1 : 0);
  connect(eol, &Segmented::changed, eol, [](int index) {
    SettingsStore::instance().setValue(QString(kFileEol), index == 1   ? QStringLiteral("crlf")
                                                          : index == 0 ? QStringLiteral("lf")
                                                                       : QStringLiteral("cr"));
  });
  column.row(tr("Line ending"), tr("EOL"), eol);
  // The number is stored as shown, in MiB, from 1 to 512.
  column.row(tr("Large file threshold"), tr("Above this — LargeText mode (mmap)"),
             make_stepper(kFileBigFileMiB, 1, 512, 1, tr("MiB")));

  column.head(tr("Recent files"));
  // The range starts at 0 because that value turns the history off.
  column.row(tr("\"Open Recent\" list length"), tr("How many files to keep in File → Open Recent. 0 disables history."),
             make_stepper(kFileRecentFilesMax, 0, 30, 1, tr("files")));

  column.head(tr("Session"));
  column.row(tr("Restore tabs on startup"),
             tr("Reopen files that were open at last close. Only the main window remembers its session."),
             make_toggle(kSessionRestoreTabs));
  column.row(tr("Keep unsaved changes"),
             tr("Unsaved changes and Untitled documents come back after any close, crash or restart."),
             make_toggle(kSessionKeepUnsaved));

  // A row accepts a single control, so the switch and its interval are wrapped in one widget. Both
  // become its children and are destroyed together, which keeps the pointer captured by the
  // handler below valid.
  auto* autosave = new QWidget;
  auto* autosave_layout = new QHBoxLayout(autosave);
  autosave_layout->setContentsMargins(0, 0, 0, 0);
  autosave_layout->setSpacing(12);
  auto* autosave_on = new ToggleSwitch(autosave);
  autosave_on->setChecked(store.value(QString(kAutosaveEnabled)).toBool());
  // The interval runs from 5 to 600 seconds in steps of 5, and the stepper stores it without help
  // from the switch.
  Stepper* interval = make_stepper(kAutosaveIntervalSec, 5, 600, 5, tr("s"));
  interval->setParent(autosave);
  // The handler below reacts only to later changes, so the starting look has to be set here.
  // Dimming leaves the stored interval as it is, and it is back in use when autosave is turned on
  // again.
  interval->set_dimmed(!autosave_on->isChecked());
  connect(autosave_on, &QAbstractButton::toggled, autosave_on, [interval](bool on) {
    SettingsStore::instance().setValue(QString(kAutosaveEnabled), on);
    interval->set_dimmed(!on);
  });
  autosave_layout->addWidget(autosave_on);
  autosave_layout->addWidget(interval);
  column.row(tr("Autosave"), tr("At a fixed interval"), autosave);

  column.head(tr("File watching"));
  column.row(tr("Watch for external file changes"), tr("Offer to reload when a file changes on disk"),
             make_toggle(kFileWatchExternalChanges));

  column.head(tr("Performance"));
  column.row(tr("Large file index cache"), tr("Speeds up reopening"), make_toggle(kFileIndexCache));
  // The switch above only stores whether the cache is used; clearing it is a separate command,
  // whose click reaches the view through the event filter set in make_button.
  column.row(tr("Index cache"), QString(), make_button(tr("Clear index cache"), "isClearIndexCacheBtn"));
}

}  // namespace kiv_app
