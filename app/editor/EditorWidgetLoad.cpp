#include "app/editor/EditorWidget.h"

#include <QDateTime>
#include <QGuiApplication>

#include <exception>
#include <system_error>
#include <variant>

#include "app/editor/EditController.h"
#include "app/find/FindBar.h"
#include "app/io/FsPath.h"
#include "app/view/TextView.h"
#include "app/widgets/ExternalChangeBanner.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginRead.h"

namespace kiv_app {
namespace {

std::function<void(const std::filesystem::path&)>& after_read_seam() {
  static std::function<void(const std::filesystem::path&)> seam;
  return seam;
}

}  // namespace

void EditorWidget::set_after_read_seam(std::function<void(const std::filesystem::path&)> seam) {
  after_read_seam() = std::move(seam);
}

// The wait cursor while a large file loads, restored on every way out of
// load_file, an exception's included.
class EditorWidget::BusyCursor {
 public:
  BusyCursor() = default;
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  ~BusyCursor() {
    if (set_) QGuiApplication::restoreOverrideCursor();
  }
  void set() {
    if (set_) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    set_ = true;
  }

 private:
  bool set_ = false;
};

int EditorWidget::load_file(const std::filesystem::path& path,
                            std::optional<editor::encoding::TextEncoding> encoding) {
  // A reload reads what a running save writes.
  wait_for_save();
  BusyCursor busy;
  try {
    return load_file_unguarded(path, encoding, busy);
  } catch (const std::exception& error) {
    qWarning("EditorWidget::load_file failed: %s", error.what());
  } catch (...) {
    qWarning("EditorWidget::load_file failed: unknown exception");
  }
  return kLoadFailed;
}

bool EditorWidget::load_file(const std::filesystem::path& path) { return load_file(path, std::nullopt) == kLoaded; }

int EditorWidget::load_file_unguarded(const std::filesystem::path& path,
                                      std::optional<editor::encoding::TextEncoding> encoding, BusyCursor& busy) {
  const QString old_path = to_qstring(document_->path());
  const bool reload = !document_->path().empty() && document_->path() == path;
  const std::optional<editor::encoding::TextEncoding> effective = reload && !encoding ? forced_encoding_ : encoding;
  const QString new_path = to_qstring(path);
  const std::string extension = editor::Document::infer_language(path);
  // A reload comes back to the preview, unless a block edit was open there.
  const bool restore_preview = reload && preview_active_ && !preview_editing_;

  // Taken before a byte is read: a write that lands while the file is read
  // then makes the next look at the file differ, and it is read again.
  const std::optional<DiskStamp> stamp = DiskStamp::of(path);
  const std::int64_t stamp_taken_ns = QDateTime::currentMSecsSinceEpoch() * 1'000'000;

  std::error_code size_error;
  const std::uintmax_t size =
      stamp ? static_cast<std::uintmax_t>(stamp->size) : std::filesystem::file_size(path, size_error);
  if (!size_error && size >= kBusyLoadBytes) {
    busy.set();
    emit statusMessage(tr("Opening %1…").arg(to_qstring(path.filename())));
  }

  // Nothing of the tab changes until the new document is in hand.
  std::unique_ptr<editor::Document> loaded;
  bool core_load = false;
  if (const editor::LoadedPlugin* reader = plugins_.find_format_reader(extension)) {
    auto outcome = editor::read_via_plugin(*reader, path, effective);
    if (auto* read = std::get_if<editor::PluginReadResult>(&outcome)) {
      loaded = std::make_unique<editor::Document>();
      loaded->replace_all(std::move(read->text), read->encoding);
      loaded->set_language(extension);
      loaded->mark_saved_at(path);
    } else if (std::get<editor::PluginReadError>(outcome) == editor::PluginReadError::DecodeFailed) {
      return kUndecodable;
    }
  }
  editor::SidecarKey key;
  if (!loaded) {
    loaded = std::make_unique<editor::Document>();
    const editor::Document::LoadStatus status = loaded->load(path, effective);
    if (status == editor::Document::LoadStatus::DecodeError) return kUndecodable;
    if (status != editor::Document::LoadStatus::Ok) return kLoadFailed;
    core_load = true;
    key = sidecar_key_for(new_path, *loaded);
  }
  if (after_read_seam()) after_read_seam()(path);

  rebind_find_listener(loaded.get());
  rebind_syntax_highlighter(loaded.get());
  rebind_breakpoint_listener(loaded.get());
  rebind_vcs(loaded.get());
  set_diagnostics({});
  reset_preview_to_source();
  view_->set_word_wrap(wraps(loaded.get()));
  // The view drops the old document's line-index job and starts the new
  // one's before the old document goes.
  view_->setDocument(loaded.get());
  std::swap(document_, loaded);
  controller_->set_document(document_.get());
  loaded.reset();
  ++load_epoch_;
  sidecar_key_ = key;
  sidecar_restored_ = false;
  mapping_lost_ = false;
  // The core keeps a mapped file's raw code-page bytes unchanged: an edit
  // would mix UTF-8 into them.
  set_read_only(document_->read_only());
  if (sidecar_key_ != editor::SidecarKey{}) request_sidecar_index(new_path);

  forced_encoding_ = effective;
  if (core_load) document_->mutable_table().release_mmap_to_owned(editor::kReleaseMappingLimit);

  if (highlighter_) recompute_syntax_spans(SyntaxRefresh::Forced);
  recompute_vcs();
  emit pathChanged();
  report_dirty(false);
  external_banner_->hideBanner();
  refresh_big_file_banner();
  disk_stamp_ = stamp;
  disk_stamp_fresh_ = disk_stamp_ && disk_stamp_->fresh_at(stamp_taken_ns);
  arm_file_watcher();
  recheck_changes_since_read();
  capture_base_fingerprint();
  if (!find_bar_->isHidden()) perform_search(false);

  if (!document_->path().empty()) {
    if (!old_path.isEmpty()) emit lspSync(kLspClosed, old_path, QString());
    if (lsp_follows(*document_)) emit lspSync(kLspOpened, new_path, whole_text());
  }
  if (restore_preview) toggle_preview();
  return kLoaded;
}

void EditorWidget::start_new_document(editor::encoding::TextEncoding encoding) {
  document_->replace_all(std::string(), encoding);
}

void EditorWidget::on_index_finalized() {
  if (highlighter_) recompute_syntax_spans(SyntaxRefresh::Forced);
  store_sidecar_if_clean();
}

}  // namespace kiv_app
