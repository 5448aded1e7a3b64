/*
 * Turns the progress of two services into one button text and a popup of folders. Service signals
 * store a copy of the progress, and the text, tool tip and popup rows are built from those copies.
 * File checks take precedence over index work when both run. Folders are recorded twice: `seen`
 * gives the position within the current busy spell and is emptied when the file service goes idle,
 * while `listed` feeds the popup and keeps its entries.
 */
#include "app/widgets/ScanStatusSegment.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "app/find/FindIcon.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

constexpr std::uint64_t kMebibyte = 1024 * 1024;
constexpr char kOpenProperty[] = "open";

// `part` of `whole` in whole percent, at most 100; 0 without a whole.
std::uint64_t percent_of(std::uint64_t part, std::uint64_t whole) {
  // The division rounds down and the cap covers a whole that was estimated too low: 3 of 8 gives
  // 37, 9 of 8 gives 100. `part` * 100 has to fit 64 bits, so `part` must stay below about 1.8e17.
  return whole == 0 ? 0 : std::min<std::uint64_t>(100, part * 100 / whole);
}

QString number(std::uint64_t value) { return QLocale().toString(qulonglong(value)); }

}  // namespace

ScanStatusSegment::ScanStatusSegment(FileTableService& tables_, ContentIndexService& indexes_, QWidget* parent)
    : QToolButton(parent), tables(tables_), indexes(indexes_) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  QFont shown = font();
  shown.setPixelSize(kFontPixelSize);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // Tabular figures keep the button's width while its numbers count.
  shown.setFeature(QFont::Tag("tnum"), 1);
#endif
  setFont(shown);
  hide();

  // A popup window closes by itself on a click outside it, so its state is followed through the
  // event filter and not through the button's clicks.
  popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
  popup->setObjectName(QStringLiteral("foldersPopup"));
  popup->installEventFilter(this);
  // rebuild_popup() casts the popup's layout to QVBoxLayout without a check, so it must stay of
  // this type.
  new QVBoxLayout(popup);

  connect(this, &QToolButton::clicked, this, [this] { show_folders(this); });
  connect(&tables, &FileTableService::progressChanged, this, &ScanStatusSegment::refresh);
  connect(&tables, &FileTableService::reconcileFinished, this, &ScanStatusSegment::note_finished);
  // Index progress changes only the button; the popup lists file-table folders and needs no
  // rebuild here.
  connect(&indexes, &ContentIndexService::progressChanged, this, [this] {
    index_progress = indexes.progress();
    update_shown();
  });
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
    apply_theme();
    apply_popup_theme();
  });
  apply_theme();
  apply_popup_theme();
  // Comes last because apply() reads `popup`, which must exist by then.
  refresh();
}

QString ScanStatusSegment::folder_name(const QString& path) {
  // fileName() is empty for a path that ends in a slash, so "/" is returned whole while
  // "/data/src" gives "src".
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

void ScanStatusSegment::refresh() {
  // Stored before apply(), whose update_shown() reads both progress copies.
  index_progress = indexes.progress();
  apply(tables.progress());
}

void ScanStatusSegment::note_finished(const QString& root) {
  // Also called by apply() for folders still queued or running, so being in either list does not
  // mean that a check is over. The set ignores repeats by itself; the list needs the test to keep
  // one row per folder.
  seen.insert(root);
  if (!listed.contains(root)) listed.append(root);
}

void ScanStatusSegment::apply(const FileTableService::Progress& progress) {
  file_progress = progress;
  if (progress.busy) {
    // Adding the folders under check before update_shown() makes `seen` include them, which
    // number_text() relies on for its position.
    for (const QString& root : progress.checking) note_finished(root);
  } else {
    seen.clear();
  }
  update_shown();
  // A hidden popup is left stale, since show_folders() rebuilds it before opening. An open one is
  // placed again because its height may have changed.
  if (popup->isVisible()) {
    rebuild_popup();
    place_popup();
  }
}

void ScanStatusSegment::apply_index(const ContentIndexService::Progress& progress) {
  index_progress = progress;
  update_shown();
}

void ScanStatusSegment::update_shown() {
  // The index alone can keep the button up after the file checks end; the text then switches to
  // the index branch.
  setVisible(file_progress.busy || index_progress.active);
  if (file_progress.busy) {
    setText(number_text());
    setToolTip(tr("Background work on folders"));
  } else if (index_progress.active) {
    const QString name = folder_name(index_progress.root);
    if (index_progress.finishing) {
      setText(tr("Index: finishing"));
      setToolTip(tr("Content index: %1 · writing the report").arg(name));
    } else {
      setText(tr("Index %1 %").arg(number(percent_of(index_progress.bytes_done, index_progress.bytes_total))));
      setToolTip(tr("Content index: %1 · files %2 of %3 · %4 of %5 MB")
                     .arg(name, number(index_progress.files_done), number(index_progress.files_total),
                          number(index_progress.bytes_done / kMebibyte), number(index_progress.bytes_total / kMebibyte)));
    }
  } else {
    setToolTip(tr("Background work on folders"));
  }
}

QString ScanStatusSegment::number_text() const {
  // Without an expected total no percentage can be given, so the bare count of scanned entries is
  // shown.
  const QString base = file_progress.expected != 0
                           ? tr("%1 %").arg(number(percent_of(file_progress.scanned, file_progress.expected)))
                           : number(file_progress.scanned);
  if (seen.size() <= 1) return base;
  // Folders seen but no longer under check are done, and the one after them is the running one.
  // With 5 seen and 3 still under check, the position is 5 - 3 + 1 = 3, shown as "3 of 5 · 42 %".
  const qsizetype position = seen.size() - file_progress.checking.size() + 1;
  return tr("%1 of %2 · %3").arg(QLocale().toString(position), QLocale().toString(seen.size()), base);
}

void ScanStatusSegment::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  setIcon(find_icon(FindGlyph::Folder, tokens.accent, kIconSize));
  // Written with their alpha, as every sheet is: the border and the accent
  // wash are translucent tokens. The button keeps its highlight while its
  // popup is open.
  const QString background = property(kOpenProperty).toBool() ? css_rgba(tokens.accentDim) : QStringLiteral("transparent");
  setStyleSheet(QStringLiteral("QToolButton{color:%1; padding:0 6px; border:none; background:%2;}")
                    .arg(css_rgba(tokens.textDim), background));
}

void ScanStatusSegment::apply_popup_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  popup->setStyleSheet(
      QStringLiteral("#foldersPopup{background:%1; border:1px solid %2;}QLabel{background:transparent; color:%3;}"
                     "#folderPath,#folderState,#foldersHeader{color:%4;}QProgressBar{background:%2; border:none;}"
                     "QProgressBar::chunk{background:%5;}")
          .arg(css_rgba(tokens.elevated), css_rgba(tokens.border), css_rgba(tokens.text), css_rgba(tokens.textDim),
               css_rgba(tokens.accent)));
}

void ScanStatusSegment::rebuild_popup() {
  auto* layout = static_cast<QVBoxLayout*>(popup->layout());
  // takeAt() hands over the layout item, and deleting the item does not delete its widget, so both
  // are deleted here.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(8);

  auto* header = new QLabel(tr("Folders").toUpper(), popup);
  header->setObjectName(QStringLiteral("foldersHeader"));
  QFont header_font = header->font();
  header_font.setPixelSize(kHeaderPixelSize);
  header_font.setLetterSpacing(QFont::AbsoluteSpacing, kHeaderLetterSpacing);
  header->setFont(header_font);
  layout->addWidget(header);

  for (const QString& root : listed) layout->addWidget(make_folder_row(root));
  // New widgets start hidden, and a layout gives hidden widgets no room. Showing them now lets
  // adjustSize() in place_popup() count every row, even when the popup is already open.
  for (int index = 0; index < layout->count(); ++index)
    if (QWidget* widget = layout->itemAt(index)->widget()) widget->show();
}

QWidget* ScanStatusSegment::make_folder_row(const QString& root) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // A row has one of three states: running (under check and current), queued (under check but not
  // current) or done (listed but no longer under check).
  const bool under_check = file_progress.checking.contains(root);
  const bool running = under_check && root == file_progress.current;

  auto* row = new QWidget(popup);
  row->setObjectName(QStringLiteral("folderRow"));
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(8);

  auto* mark = new QLabel(row);
  mark->setFixedWidth(kMarkWidth);
  mark->setAlignment(Qt::AlignTop);
  if (under_check) {
    mark->setPixmap(find_icon(FindGlyph::Folder, tokens.textDim, kIconSize).pixmap(kIconSize, kIconSize));
  } else {
    mark->setText(QStringLiteral("✓"));
    mark->setStyleSheet(QStringLiteral("color:%1;").arg(css_rgba(tokens.add)));
  }
  row_layout->addWidget(mark, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(1);
  auto* name = new QLabel(folder_name(root), row);
  name->setObjectName(QStringLiteral("folderName"));
  texts->addWidget(name);

  auto* path = new QLabel(row);
  path->setObjectName(QStringLiteral("folderPath"));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  path->setFont(fixed);
  // Measured with the same font the label was given, or the elided path could miss the intended
  // width. Eliding in the middle keeps both the start of the path and the folder's own name.
  path->setText(QFontMetrics(fixed).elidedText(QDir::toNativeSeparators(root), Qt::ElideMiddle, kPathWidth));
  texts->addWidget(path);

  QString state;
  if (running)
    state = file_progress.expected != 0
                ? tr("Checking the file list · %1 of ~%2").arg(number(file_progress.scanned), number(file_progress.expected))
                : tr("Checking the file list · %1").arg(number(file_progress.scanned));
  else
    state = under_check ? tr("Queued") : tr("Done");
  auto* state_label = new QLabel(state, row);
  state_label->setObjectName(QStringLiteral("folderState"));
  texts->addWidget(state_label);

  if (running) {
    auto* bar = new QProgressBar(row);
    bar->setTextVisible(false);
    bar->setFixedSize(kBarWidth, kBarHeight);
    if (file_progress.expected != 0) {
      bar->setRange(0, 100);
      bar->setValue(int(percent_of(file_progress.scanned, file_progress.expected)));
    } else {
      // An empty range makes Qt draw a busy indicator instead of a share of a total.
      bar->setRange(0, 0);
    }
    // Aligned, so its fixed width does not cap the column of texts and
    // push the row off the others' alignment.
    texts->addWidget(bar, 0, Qt::AlignLeft);
  }
  row_layout->addLayout(texts, 1);
  return row;
}

void ScanStatusSegment::place_popup() {
  // The size must be settled first, as the height decides the top edge: an anchor at y 900 and a
  // popup 120 high put it at 780.
  popup->adjustSize();
  const QWidget* reference = anchor ? anchor.data() : this;
  const QPoint top_left = reference->mapToGlobal(QPoint(0, 0));
  popup->move(top_left.x(), top_left.y() - popup->height());
}

void ScanStatusSegment::show_folders(QWidget* anchor_widget) {
  rebuild_popup();
  // A hidden segment is no useful reference for a position, so the caller's widget serves then.
  // The choice is kept for the later calls of place_popup() from apply().
  anchor = isVisible() ? this : anchor_widget;
  place_popup();
  popup->show();
}

bool ScanStatusSegment::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // apply_theme() reads this property for the background, so it is set before the restyle.
    setProperty(kOpenProperty, event->type() == QEvent::Show);
    apply_theme();
  }
  return QToolButton::eventFilter(watched, event);
}

}  // namespace kiv_app
