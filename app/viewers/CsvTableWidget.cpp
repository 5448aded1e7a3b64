/*
 * Loads a separated-values file into a fresh document, builds a row model over that document's
 * buffer and hands the model to the table view. The three form a chain of borrowed data, view to
 * model to document bytes, so they are taken down in that order and only after the indexer has
 * stopped reading. Small buffers get a complete model at once; large ones start with a deferred
 * model that take_rows extends and finish_rows closes. A reload goes through the same load and
 * then puts the active cell back, at once or when enough rows have arrived.
 */
#include "app/viewers/CsvTableWidget.h"

#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/viewers/CsvModel.h"
#include "app/viewers/CsvRowIndexer.h"
#include "app/viewers/CsvTableView.h"
#include "app/widgets/BigFileBanner.h"
#include "editor/document/Document.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginRead.h"

namespace kiv_app {

namespace {

// The extension without its dot, ASCII lower-cased.
std::string lower_extension(const std::filesystem::path& path) {
  // "Data.CSV" gives ".CSV" and then "csv"; a name without an extension gives an empty string.
  // Bytes outside A to Z stay as they are, whatever the locale.
  std::string extension = path.extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// Through the format plug-in only below the size the core maps: the plug-in
// path holds the decoded text, the plug-in's copy and the document's at
// once.
bool read_through_plugin(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A size that cannot be read counts as small, so the failure comes out of the read itself and
  // not from here.
  return error || size < editor::kMapThreshold;
}

}  // namespace

CsvTableWidget::CsvTableWidget(editor::PluginManager& plugins, QWidget* parent)
    : ReadOnlyTab(parent),
      plugins(plugins),
      document(std::make_unique<editor::Document>()),
      indexer(std::make_unique<CsvRowIndexer>()) {
  help::set_context(this, help::kCsvLink);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* bar_layout = new QHBoxLayout(bar);
  bar_layout->setContentsMargins(4, 2, 4, 2);
  open_as_text = new QToolButton(bar);
  open_as_text->setToolButtonStyle(Qt::ToolButtonTextOnly);
  open_as_text->setText(tr("Open as text"));
  bar_layout->addWidget(open_as_text);
  bar_layout->addStretch();
  index_progress = new QLabel(bar);
  index_progress->hide();
  bar_layout->addWidget(index_progress);
  layout->addWidget(bar);
  banner = new BigFileBanner(this);
  layout->addWidget(banner);
  table_view = new CsvTableView(this);
  layout->addWidget(table_view, 1);
  // Focus given to the tab goes on to the table, which handles the keys.
  setFocusProxy(table_view);
  watcher = new QFileSystemWatcher(this);

  connect(banner, &BigFileBanner::learnMoreRequested, this, [this] { emit helpRequested(help::kBigFileLink); });
  // The path is read at the click, not at the connection, so the signal names the file loaded
  // last.
  connect(open_as_text, &QToolButton::clicked, this, [this] { emit openAsTextRequested(to_qstring(path)); });
  connect(table_view, &CsvTableView::activeCellChanged, this,
          [this](int row, int col) { emit rowColChanged(row, col + 1); });
  connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
  connect(indexer.get(), &CsvRowIndexer::rowsFound, this, &CsvTableWidget::take_rows);
  connect(indexer.get(), &CsvRowIndexer::finished, this, &CsvTableWidget::finish_rows);
}

// The view is a child widget, destroyed by the base class after this class's members are gone. It
// therefore has to let go of the model here, before table_model is destroyed.
CsvTableWidget::~CsvTableWidget() {
  indexer->stop();
  table_view->setModel(nullptr);
}

// Everything that can fail works on the local document, and no member changes before the last
// failure return. That is what leaves the old table intact.
bool CsvTableWidget::load_file(const std::filesystem::path& p) {
  const std::string extension = lower_extension(p);
  auto loaded = std::make_unique<editor::Document>();
  bool read = false;
  const editor::LoadedPlugin* reader = plugins.find_format_reader(extension);
  if (reader && read_through_plugin(p)) {
    auto outcome = editor::read_via_plugin(*reader, p, std::nullopt);
    if (auto* text = std::get_if<editor::PluginReadResult>(&outcome)) {
      loaded->replace_all(std::move(text->text), text->encoding);
      loaded->set_language(extension);
      loaded->mark_saved_at(p);
      // A decoding failure is final. With any other plug-in error, read stays false and the core's
      // loader gets its try below.
      read = true;
    } else if (std::get<editor::PluginReadError>(outcome) == editor::PluginReadError::DecodeFailed) {
      return false;
    }
  }
  if (!read && loaded->load(p, std::nullopt) != editor::Document::LoadStatus::Ok) return false;

  // The old document's bytes are read until the index stops.
  indexer->stop();
  // A cell still waiting belongs to the former content. reload() sets its own only after this
  // method has returned, so it is not lost here.
  pending_cell.reset();
  table_view->setModel(nullptr);
  table_model.reset();
  document = std::move(loaded);
  path = p;
  const editor::PieceTable& table = document->table();
  // This tests the loaded buffer, while read_through_plugin tests the file on disk. The two can
  // fall on different sides of the threshold when decoding changes the length.
  if (table.size() < editor::kMapThreshold) {
    table_model = std::make_unique<CsvModel>(table, extension);
    index_progress->hide();
  } else {
    table_model = std::make_unique<CsvModel>(table, extension, CsvModel::Deferred{});
    // The runs are views into the document's buffer, not copies, so the document must neither
    // change nor go away while the indexer works on them.
    std::vector<std::string_view> runs;
    table.for_each_chunk(0, table.size(), [&runs](std::string_view run) {
      runs.push_back(run);
      return true;
    });
    indexer->start(std::move(runs), table.size());
    index_progress->setText(tr("Indexing rows… %1%").arg(0));
    index_progress->show();
  }
  table_view->setModel(table_model.get());
  refresh_big_file_banner();
  // One path is watched at a time. The check avoids calling removePaths with an empty list, which
  // Qt answers with a warning.
  if (!watcher->files().isEmpty()) watcher->removePaths(watcher->files());
  watcher->addPath(to_qstring(path));
  emit pathChanged();
  emit dirtyChanged(false);
  return true;
}

void CsvTableWidget::reload() {
  if (path.empty()) return;
  // Both values must be taken before the load, because setModel moves the active cell back to the
  // first data row.
  const int row = table_view->active_row();
  const int col = table_view->active_col();
  // The argument is the member itself, so inside load_file the assignment to path is a
  // self-assignment and p stays valid throughout.
  if (load_file(path)) {
    pending_cell = {row, col};
    restore_pending_cell();
  }
  if (!watcher->files().contains(to_qstring(path))) watcher->addPath(to_qstring(path));
}

void CsvTableWidget::restore_pending_cell() {
  // With row 5000 remembered and 3000 rows indexed so far, the call returns and each later batch
  // tries again; 5001 rows are enough. If the index ends at 3000 rows, the view clamps the cell to
  // row 2999.
  if (!pending_cell || !table_model) return;
  // A row the background index has not reached yet waits for it.
  if (!table_model->index_complete() && table_model->row_count() <= pending_cell->first) return;
  const auto [row, col] = *pending_cell;
  // Cleared before the cell is set, since set_active_cell emits a signal and nothing should then
  // still be pending.
  pending_cell.reset();
  table_view->set_active_cell(row, col);
}

void CsvTableWidget::take_rows(const std::vector<std::uint64_t>& starts, std::uint64_t scanned) {
  if (!table_model) return;
  table_model->append_rows(starts);
  table_view->refresh_rows();
  // At least 1, so that an empty document cannot cause a division by zero below.
  const std::uint64_t size = std::max<std::uint64_t>(document->table().size(), 1);
  index_progress->setText(tr("Indexing rows… %1%").arg(static_cast<int>(scanned * 100 / size)));
  restore_pending_cell();
}

void CsvTableWidget::finish_rows() {
  if (!table_model) return;
  // Has to come before the restore, which stops waiting for a missing row only once the model
  // counts as complete.
  table_model->finish_rows();
  table_view->refresh_rows();
  index_progress->hide();
  restore_pending_cell();
}

bool CsvTableWidget::indexing() const { return indexer->running(); }

void CsvTableWidget::refresh_big_file_banner() {
  if (!banner) return;
  if (document->mode() == editor::DocumentMode::Normal) {
    banner->clear();
    return;
  }
  const QString name = path.empty() ? tr("This file") : to_qstring(path.filename());
  const QString mode =
      document->mode() == editor::DocumentMode::HugeSlice ? QStringLiteral("HugeSlice") : QStringLiteral("LargeText");
  banner->setInfo(name, big_file_size_text(document->table().size()), mode,
                  {tr("multi-line regex"), tr("symbol indexing")});
}

editor::encoding::TextEncoding CsvTableWidget::current_encoding() const { return document->encoding(); }

// A file without data rows has active row 0, which is reported as 1; data rows already count from
// 1 and pass unchanged.
int CsvTableWidget::active_cell_row_1based() const { return std::max(1, table_view->active_row()); }

int CsvTableWidget::active_cell_col_1based() const { return table_view->active_col() + 1; }

void CsvTableWidget::copy() { table_view->copy_active_cell(); }

}  // namespace kiv_app
