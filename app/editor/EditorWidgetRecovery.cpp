/*
 * Turns a document's unsaved changes into a record of patch hunks, and puts such a record back
 * later. capture encodes the difference between the current text and a base: the saved text if the
 * file's fingerprint is known, else the empty text. The fingerprint is computed on a pool thread,
 * with base_pending_ and base_generation_ telling a current answer from an outdated one.
 * restore_recovery applies the hunks at once when they surely fit; otherwise begin_recovery holds
 * them in pending_recovery_, with the tab read-only, until the user answers the banner wired in
 * wire_recovery_banner.
 */
#include "app/editor/EditorWidget.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <sys/stat.h>

#include <cerrno>

#include "app/editor/EditController.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/recovery/SnapshotHunks.h"

namespace kiv_app {

namespace {

using Status = RecoveryCapture::Status;

// A cheap test that compares the roots, not the bytes. True means the same text, but false proves
// nothing: the same text may hang from another root, so capture compares further.
bool same_text(const editor::PieceTable::Snapshot& a, const editor::PieceTable::Snapshot& b) {
  return a.root == b.root && a.length == b.length && a.newlines == b.newlines;
}

std::string utf8_of(const QString& text) { return text.toUtf8().toStdString(); }

// The offsets the hunks were made with, one per hunk. They hold only in the exact base text; for
// any other text the positions must come from patch::locate.
std::vector<std::uint64_t> own_offsets(const std::vector<editor::patch::Hunk>& hunks) {
  std::vector<std::uint64_t> positions;
  positions.reserve(hunks.size());
  for (const editor::patch::Hunk& hunk : hunks) positions.push_back(hunk.offset);
  return positions;
}

}  // namespace

bool EditorWidget::can_recover() const { return document_->mode() != editor::DocumentMode::HugeSlice; }

RecoveryCapture EditorWidget::capture_recovery() const { return capture(true); }

// Does not wait for the fingerprint: the record then carries the whole text and can be restored
// without the file.
RecoveryCapture EditorWidget::capture_recovery_without_base() const { return capture(false); }

bool EditorWidget::recovery_decision_pending() const { return pending_recovery_.has_value(); }

// Blocks the calling thread, polling until the fingerprint is there or the time is up. On a
// timeout base_pending_ stays true and the watcher delivers the answer later.
void EditorWidget::wait_for_recovery_base(int timeout_ms) {
  if (!base_pending_) return;
  QElapsedTimer waited;
  waited.start();
  while (!base_future_.isFinished() && waited.elapsed() < timeout_ms) QThread::msleep(kBasePollMs);
  if (base_future_.isFinished()) take_base(base_future_.result());
}

void EditorWidget::capture_base_fingerprint() {
  base_fingerprint_.reset();
  base_pending_ = false;
  // Outdates any run still under way: if the run for one path has number 4 and a new call takes 5,
  // the first answer finds 4 != 5 and is dropped.
  const std::uint64_t generation = ++base_generation_;
  const std::filesystem::path path = document_->path();
  if (path.empty() || document_->mode() == editor::DocumentMode::HugeSlice) return;
  // Stamped before the file is read, so that take_base can tell whether it changed during the
  // read.
  const std::optional<DiskStamp> stamp = DiskStamp::of(path);
  if (!stamp) return;
  base_expected_size_ = static_cast<std::uint64_t>(stamp->size);
  base_expected_mtime_ = static_cast<std::uint64_t>(stamp->mtime_ms());
  base_pending_ = true;
  // The task gets its own copy of the path and touches nothing of the widget.
  base_future_ = QtConcurrent::run(QThreadPool::globalInstance(),
                                   [path] { return editor::recovery::fingerprint_of(path); });
  auto* watcher = new QFutureWatcher<std::optional<editor::recovery::Fingerprint>>(this);
  // Connected before setFuture, so that a run which has already finished is not missed.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    // base_pending_ is false here if wait_for_recovery_base has already taken this answer.
    if (generation == base_generation_ && base_pending_) take_base(watcher->result());
  });
  watcher->setFuture(base_future_);
}

// The wait ends whatever the answer. Without a usable fingerprint, later captures go against the
// empty text instead of staying Busy.
void EditorWidget::take_base(std::optional<editor::recovery::Fingerprint> answer) {
  base_pending_ = false;
  // A file that changed while it was read is no trustworthy base.
  if (answer && answer->size == base_expected_size_ && answer->mtime_ms == base_expected_mtime_)
    base_fingerprint_ = answer;
  // The keeper captures again, now against the base.
  if (document_->dirty()) emit contentChanged();
}

// Busy tells the caller to keep what it has and Clean that nothing is unsaved; Ready carries a
// record. The default answer is given for a document that cannot be recovered or has changed too
// much.
RecoveryCapture EditorWidget::capture(bool with_base) const {
  if (!can_recover()) return {};
  // The record on disk stays untouched until the banner is answered.
  if (pending_recovery_) return {Status::Busy, {}};
  const editor::PieceTable& table = document_->table();
  // Part of a mapped file shrank away and reads as zeros: the last record
  // is better than one of those zeros.
  if (table.mapping_damaged()) return {Status::Busy, {}};

  const std::optional<editor::Document::HistoryState>& saved = document_->saved_state();
  const editor::PieceTable::Snapshot current = table.snapshot();
  // A changed line ending or encoding alone is an unsaved change too.
  const bool same_format = saved && saved->eol == document_->eol() && saved->encoding == document_->encoding();
  if (same_format && same_text(saved->snapshot, current)) return {Status::Clean, {}};
  // An untitled, empty document has nothing to lose, even if it has no saved state.
  if (document_->path().empty() && current.length == 0) return {Status::Clean, {}};
  // Typing a letter and deleting it may leave a new root over the same text. Length and newline
  // count are compared first, as they rule out most changes without looking at the bytes.
  if (same_format && saved->snapshot.length == current.length && saved->snapshot.newlines == current.newlines &&
      editor::snapshot_change_bytes(table, saved->snapshot, current, kRecoveryContextBytes) == 0)
    return {Status::Clean, {}};

  if (with_base && base_pending_) return {Status::Busy, {}};
  editor::PieceTable::Snapshot base;  // the empty text: the patch inserts everything
  editor::recovery::Record record;
  // Both are needed: the fingerprint identifies the file, and the saved snapshot holds the text
  // the hunks are measured from.
  if (with_base && base_fingerprint_ && saved) {
    base = saved->snapshot;
    record.base = base_fingerprint_;
  }
  // Against the empty base the whole document counts as change, so a long text can pass the limit
  // after a small edit.
  if (editor::snapshot_change_bytes(table, base, current, kRecoveryContextBytes) > kRecoveryMaxChangeBytes)
    return {};

  record.kind = "text";
  record.path = utf8_of(to_qstring(document_->path()));
  // Only an untitled document needs a name in the record; otherwise the path supplies it.
  if (document_->path().empty()) record.display_name = utf8_of(title);
  record.encoding = std::string(editor::encoding::to_id(document_->encoding()));
  record.eol = static_cast<std::uint8_t>(document_->eol());
  record.patch = editor::patch::encode(editor::snapshot_hunks(table, base, current, kRecoveryContextBytes));
  return {Status::Ready, std::move(record)};
}

// Loads the record's file, or an empty document if there is none, and applies the changes or
// leaves them pending. The result tells the caller which; `encoding` is the one to load the file
// with, if given.
int EditorWidget::restore_recovery(const editor::recovery::Record& record,
                                   std::optional<editor::encoding::TextEncoding> encoding) {
  const std::optional<std::vector<editor::patch::Hunk>> decoded = editor::patch::decode(record.patch);
  const std::filesystem::path path = to_fs_path(QString::fromUtf8(record.path.data(), qsizetype(record.path.size())));
  // An earlier pending recovery is dropped first, which gives the tab its own read-only state
  // back. It is not reported as discarded.
  end_recovery(false);
  // A base is a file on disk, so a record with a base but no path contradicts itself.
  if (record.kind != "text" || !decoded || (path.empty() && record.base)) return fail_recovery();
  const std::vector<editor::patch::Hunk>& hunks = *decoded;

  const std::optional<editor::encoding::TextEncoding> record_encoding = editor::encoding::from_id(record.encoding);
  // Only 0, 1 and 2 are taken as line endings; a 3 leaves the document's own.
  const std::optional<editor::EolKind> eol =
      record.eol < 3 ? std::optional(static_cast<editor::EolKind>(record.eol)) : std::nullopt;
  const std::vector<std::uint64_t> positions = own_offsets(hunks);

  struct stat st {};
  const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
  // Only ENOENT counts as a missing file. Another error, such as a denied access, falls through to
  // the failure below.
  if (path.empty() || (!exists && errno == ENOENT)) {
    // Without a base the hunks must fit the empty text. This is checked before the document is
    // emptied.
    if (!record.base && !editor::patch::fits_at({}, hunks)) return fail_recovery();
    document_->replace_all(std::string(), record_encoding.value_or(editor::encoding::TextEncoding::Utf8));
    if (!path.empty()) {
      document_->mark_saved_at(path);
      emit pathChanged();
    }
    capture_disk_stamp();
    arm_file_watcher();
    capture_base_fingerprint();
    const QString name = to_qstring(path.filename());
    // The text the hunks were made against is gone, so they cannot be applied now; they stay
    // pending.
    if (record.base) {
      PendingRecovery pending;
      pending.hunks = hunks;
      pending.eol = eol;
      pending.encoding = record_encoding;
      pending.name = name;
      begin_recovery(std::move(pending));
      recovery_banner_->show_base_missing(name);
      return kRecoveryBaseDeleted;
    }
    if (!path.empty()) {
      // Without a base the hunks hold the whole text, so it can be rebuilt from nothing and
      // offered as a single insertion at 0.
      const std::string text = editor::patch::apply({}, hunks, positions);
      PendingRecovery pending;
      pending.hunks = {editor::patch::Hunk{0, {}, {}, text, {}}};
      pending.eol = eol;
      pending.name = name;
      begin_recovery(std::move(pending));
      recovery_banner_->show_file_missing(name);
      return kRecoveryFileMissing;
    }
    // An untitled document has no file to conflict with, so nothing is asked. replace_all has
    // already set the encoding.
    apply_hunks(hunks, positions, eol, std::nullopt);
    return kRecoveryApplied;
  }
  // A directory or a device is refused.
  if (!exists || !S_ISREG(st.st_mode)) return fail_recovery();

  // A clean tab that already shows this file in the wanted encoding need not load it again.
  const bool shown_as_is = document_->path() == path && !document_->dirty() &&
                           (!encoding || *encoding == document_->encoding());
  if (!shown_as_is) {
    int loaded = load_file(path, encoding);
    // If the text cannot be decoded in the requested encoding, the load is tried once more without
    // naming one.
    if (loaded == kUndecodable) loaded = load_file(path, std::nullopt);
    if (loaded != kLoaded) return fail_recovery();
  }

  const editor::PieceTable& table = document_->table();
  const std::string text = table.substr(0, table.size());
  wait_for_recovery_base(kRestoreBaseWaitMs);
  // record.base is tested first because two empty optionals compare equal. If the wait above timed
  // out, base_pending_ sends the record to the banner instead.
  if (record.base && !base_pending_ && base_fingerprint_ == record.base && editor::patch::fits_at(text, hunks)) {
    apply_hunks(hunks, positions, eol, record_encoding);
    return kRecoveryApplied;
  }

  // Not the file the changes were made against, or it cannot be told.
  const QString name = to_qstring(path.filename());
  std::vector<editor::patch::Hunk> candidate = hunks;
  if (!record.base) {
    if (!editor::patch::fits_at({}, hunks)) return fail_recovery();
    // The record replaces the file as a whole: if the file holds "abc" and the record "abxc", the
    // one hunk removes 3 bytes and inserts 4.
    candidate = {editor::patch::Hunk{0, {}, text, editor::patch::apply({}, hunks, positions), {}}};
  }
  const editor::patch::Placement placement = editor::patch::locate(text, candidate);
  const int total = static_cast<int>(candidate.size());
  PendingRecovery pending;
  pending.hunks = std::move(candidate);
  pending.eol = eol;
  pending.encoding = record_encoding;
  pending.name = name;
  begin_recovery(std::move(pending));
  // Either way the changes stay pending; the counts tell the user how many hunks found no place.
  if (placement.failed > 0) {
    recovery_banner_->show_not_applicable(name, static_cast<int>(placement.failed), total);
    return kRecoveryNotFitting;
  }
  recovery_banner_->show_conflict(name, true);
  return kRecoveryFileChanged;
}

// The empty PendingRecovery is deliberate: it still counts as pending, so capture answers Busy and
// the record on disk is kept until the user answers.
int EditorWidget::fail_recovery() {
  begin_recovery(PendingRecovery{});
  recovery_banner_->show_failed();
  return kRecoveryFailed;
}

void EditorWidget::begin_recovery(PendingRecovery pending) {
  // Remembered only on the first call. A second one would read the read-only state set below and
  // leave the tab locked for good.
  if (!pending_recovery_) read_only_before_recovery_ = is_read_only();
  pending_recovery_ = std::move(pending);
  set_read_only(true);
  // Reported dirty even if the document is clean, as the pending changes are saved nowhere in it.
  report_dirty(true);
}

// With nothing pending this only hides the banner. `discarded` tells whether the changes were
// given up, as opposed to applied or superseded.
void EditorWidget::end_recovery(bool discarded) {
  recovery_banner_->hide_banner();
  if (!pending_recovery_) return;
  pending_recovery_.reset();
  set_read_only(read_only_before_recovery_);
  if (discarded) emit recoveryDiscarded();
  report_dirty(is_dirty());
}

// Needs a pending recovery. It searches the document's text as it is now, and one hunk without a
// place refuses them all, so nothing is applied by halves.
std::optional<std::vector<std::uint64_t>> EditorWidget::locate_pending() {
  const editor::PieceTable& table = document_->table();
  const editor::patch::Placement placement =
      editor::patch::locate(table.substr(0, table.size()), pending_recovery_->hunks);
  if (placement.failed > 0) {
    recovery_banner_->show_not_applicable(pending_recovery_->name, static_cast<int>(placement.failed),
                                          static_cast<int>(pending_recovery_->hunks.size()));
    return std::nullopt;
  }
  return placement.positions;
}

// Each entry of `positions` belongs to the hunk of the same index, in ascending order. A null eol
// or encoding leaves the document's own.
void EditorWidget::apply_hunks(const std::vector<editor::patch::Hunk>& hunks,
                               const std::vector<std::uint64_t>& positions, std::optional<editor::EolKind> eol,
                               std::optional<editor::encoding::TextEncoding> encoding) {
  // One undo step for the whole recovery, in the editing controller's
  // sequence of groups so that it joins no step of the user's.
  controller_->start_new_group();
  const std::uint64_t group = controller_->current_group();
  // Last hunk first, so the earlier positions stay where they were.
  for (std::size_t i = hunks.size(); i-- > 0;) {
    // With hunks at 10 and 50 and the first adding 5 bytes, going forwards would put the second at
    // 55, no longer at its given 50.
    const editor::patch::Hunk& hunk = hunks[i];
    if (!hunk.removed.empty()) document_->erase(positions[i], hunk.removed.size(), group);
    if (!hunk.inserted.empty()) document_->insert(positions[i], hunk.inserted, group);
  }
  if (encoding) document_->set_encoding(*encoding);
  if (eol) document_->set_eol(*eol);
  controller_->on_caret_moved_externally();
  emit contentChanged();
  report_dirty(is_dirty());
}

// Each answer first checks that something is still pending. If locate_pending finds no place for a
// hunk, the changes stay pending and the banner says so.
void EditorWidget::wire_recovery_banner() {
  connect(recovery_banner_, &RecoveryBanner::applyRequested, this, [this] {
    if (!pending_recovery_) return;
    const std::optional<std::vector<std::uint64_t>> positions = locate_pending();
    if (!positions) return;
    // Moved out but still pending, so that end_recovery gives the tab its
    // read-only state back.
    const PendingRecovery taken = std::move(*pending_recovery_);
    apply_hunks(taken.hunks, *positions, taken.eol, taken.encoding);
    // Not discarded: the changes now live in the document.
    end_recovery(false);
  });
  connect(recovery_banner_, &RecoveryBanner::besideRequested, this, [this] {
    if (!pending_recovery_) return;
    const std::optional<std::vector<std::uint64_t>> positions = locate_pending();
    if (!positions) return;
    const editor::PieceTable& table = document_->table();
    // Builds the recovered text as a separate copy; this document is not edited. It must come
    // before end_recovery, which drops the hunks and the name.
    const std::string text = editor::patch::apply(table.substr(0, table.size()), pending_recovery_->hunks, *positions);
    emit openBesideRequested(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             tr("%1 (recovered)").arg(pending_recovery_->name));
    // For this tab the changes are given up, since the other one now holds them.
    end_recovery(true);
  });
  connect(recovery_banner_, &RecoveryBanner::discardRequested, this, [this] { end_recovery(true); });
  connect(recovery_banner_, &RecoveryBanner::learnMoreRequested, this,
          [this] { emit helpRequested(help::kRecoveryLink); });
}

}  // namespace kiv_app
