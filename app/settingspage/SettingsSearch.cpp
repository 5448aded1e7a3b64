// The Search category: the default options of the find bar and of find in
// files, the file tables kept for free folders, and the global rule files.
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settingspage/SearchRulesBlocks.h"
#include "app/settingspage/SettingsView.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

// Builds the page from top to bottom: plain toggles bound to their keys, the index row with its
// two links, the blocks for the global rule files, and a closing note.
void SettingsView::add_search_rows(const Column& column) {
  using namespace settings;
  column.head(tr("Defaults"));
  column.row(tr("Match case"), QString(), make_toggle(kSearchCaseSensitive));
  column.row(tr("Whole word"), QString(), make_toggle(kSearchWholeWord));
  column.row(tr("Regular expressions"), tr("RE2"), make_toggle(kSearchRegex));
  column.row(tr("Automatically switch search scope"), QString(), make_toggle(kSearchAutoScope));
  column.row(tr("Wrap search"), QString(), make_toggle(kSearchWrap));
  column.row(tr("Highlight all matches"), QString(), make_toggle(kSearchHighlight));
  column.row(tr("Keep search history between sessions"), QString(), make_toggle(kSearchPersistHistory));

  column.head(tr("Content index"));
  // The href words are what linkActivated hands to the handler below, so they stay untranslated.
  // The captions are escaped because a translation may contain characters that mean markup in rich
  // text.
  auto* links = new QLabel(QStringLiteral("<a href=\"clear\">%1</a> · <a href=\"open\">%2</a>")
                               .arg(tr("Clear").toHtmlEscaped(), tr("Open Folder").toHtmlEscaped()));
  links->setObjectName(QStringLiteral("contentIndexLinks"));
  links->setTextFormat(Qt::RichText);
  links->setStyleSheet(QStringLiteral("font-size:13px;"));  // as large as the row's label
  connect(links, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == QLatin1StringView("open")) {
      const QString folder = FileTableService::free_tables_dir();
      // The folder may not exist yet; mkpath creates it with its parents and also succeeds when it
      // is already there.
      QDir().mkpath(folder);
      QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      return;
    }
    // Any link but "open" ends up here. The tables are cleared at once, while the rebuild waits
    // for the event loop, so the label is not replaced during its own signal. The category is read
    // when the timer fires, so the page shown by then is the one rebuilt.
    FileTableService::clear_free_tables();
    // The size is read again by a new page; this link belongs to the old one.
    QTimer::singleShot(0, this, [this] { build_content(current_category); });
  });
  // The size is measured while the row is built and formatted for the locale in binary units:
  // 1572864 bytes read as 1.50 MiB in English.
  column.row(tr("Indexes and file lists take %1")
                 .arg(QLocale().formattedDataSize(FileTableService::free_tables_size(), 2, QLocale::DataSizeIecFormat)),
             QString(), links);

  auto* blocks = new SearchRulesBlocks(column.layout->parentWidget());
  // Passes the request on as the view's own signal; the view opens no file itself.
  connect(blocks, &SearchRulesBlocks::openFileRequested, this, &SettingsView::openFileRequested);
  column.layout->addWidget(blocks);

  column.layout->addSpacing(14);
  auto* note = new QLabel(tr("Rules of a single project: the project's … menu → Search Settings…"));
  note->setWordWrap(true);
  note->setStyleSheet(
      QStringLiteral("color:%1; font-size:11px;").arg(ThemeManager::instance().tokens().textDim.name()));
  column.layout->addWidget(note);
}

}  // namespace kiv_app
