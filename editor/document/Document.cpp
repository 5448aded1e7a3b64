/*
 * Loading either maps a file as it is or reads and decodes it whole, then hands the resulting
 * table to a common path that empties the history, records the saved state and derives the mode.
 * Edits run in a fixed order: refuse, complete the line index, record the undo step, change the
 * table, notify. History states share the table's tree, so undo, redo and the dirty check work on
 * snapshots rather than copies of the text. Saving streams the table in slices through line ending
 * conversion and an encoder into an atomic writer.
 */
#include "editor/document/Document.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "editor/encoding/Decoding.h"
#include "editor/encoding/Detection.h"
#include "editor/encoding/PathUtf8.h"
#include "editor/io/AtomicFileWriter.h"

namespace editor {
namespace {

using encoding::TextEncoding;
using encoding::is_utf8_family;

// The rows are filled by position, in the field order of ModeLimits: a field added in the middle
// shifts the values behind it. LargeText keeps only soft wrap and encoding conversion of the eight
// flags; HugeSlice keeps none.
constexpr ModeLimits kNormalLimits{1, 1, 1, 1, 1, 1, 1, 1, 1'048'576, 100'000};
constexpr ModeLimits kLargeTextLimits{0, 0, 0, 1, 0, 0, 0, 1, 262'144, 10'000};
constexpr ModeLimits kHugeSliceLimits{0, 0, 0, 0, 0, 0, 0, 0, 65'536, 1'000};

// Owns a descriptor for the span of one read.
struct Fd {
  // Negative means nothing to close, which is also what a failed open leaves here. Do not copy an
  // Fd: both copies would close the same descriptor.
  int value = -1;
  ~Fd() {
    if (value >= 0) ::close(value);
  }
};

// Appends to `out` until it holds `limit` bytes or the file ends. With a limit of 65,536 and a
// first read of 40,000 bytes, the second asks for 25,536. On failure `out` keeps what was read
// before.
bool read_some(int fd, std::string& out, std::uint64_t limit) {
  constexpr std::size_t kChunk = 1 << 20;
  while (out.size() < limit) {
    const std::size_t old_size = out.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit - old_size));
    out.resize(old_size + want);
    const ssize_t got = ::read(fd, out.data() + old_size, want);
    if (got < 0) {
      // The buffer was grown before the read, so it is cut back first; otherwise a retry or a
      // failure would leave zero bytes in the text.
      out.resize(old_size);
      if (errno == EINTR) continue;
      return false;
    }
    out.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return true;
}

// The first bytes of a file, fewer when it is shorter or cannot be read.
std::string read_prefix(const std::filesystem::path& path, std::uint64_t count) {
  std::string prefix;
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.value >= 0) read_some(fd.value, prefix, count);
  return prefix;
}

// The whole file: the size it had when looked at, then whatever follows (a
// file that grew is read whole, a shorter one gives what is there).
std::optional<std::string> read_whole(const std::filesystem::path& path, std::uint64_t expected_size) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.value < 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(expected_size));
  // With no real limit the loop ends only when a read returns 0, so `expected_size` merely sizes
  // the reservation.
  if (!read_some(fd.value, bytes, UINT64_MAX)) return std::nullopt;
  return bytes;
}

}  // namespace

ModeLimits limits_for_mode(DocumentMode mode) {
  switch (mode) {
    case DocumentMode::LargeText: return kLargeTextLimits;
    case DocumentMode::HugeSlice: return kHugeSliceLimits;
    default: return kNormalLimits;
  }
}

DocumentMode mode_for_size(std::uint64_t size) {
  // A size equal to a boundary belongs to the larger mode: 4,194,303 bytes is Normal, 4,194,304 is
  // LargeText.
  if (size < kLargeTextBytes) return DocumentMode::Normal;
  if (size < kHugeSliceBytes) return DocumentMode::LargeText;
  return DocumentMode::HugeSlice;
}

namespace detail {

bool choose_large_path(std::uint64_t size, TextEncoding encoding) {
  // A 10 MiB UTF-16 file gives true and is decoded; a 10 MiB Utf8 file, or a 2 GiB file in any
  // encoding, gives false and is mapped.
  return size < kHugeSliceBytes && encoding != TextEncoding::Utf8;
}

}  // namespace detail

// ---- Subscription ----

Document::Subscription::Subscription(Subscription&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {
  // With no registry and id 0, the source's destructor removes nothing, and the listener now
  // belongs to this object alone.
  other.registry_.reset();
}

Document::Subscription& Document::Subscription::operator=(Subscription&& other) noexcept {
  // Without this test, assigning a subscription to itself would unregister its own listener in
  // `reset`.
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    other.registry_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Document::Subscription::reset() {
  // The lock fails once the document, which owns the registry, is gone. Ids start at 1, so id 0
  // matches no entry.
  if (auto registry = registry_.lock()) {
    auto& entries = registry->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const ListenerEntry& entry) { return entry.id == id_; }),
                  entries.end());
  }
  registry_.reset();
  id_ = 0;
}

// ---- Document ----

Document::Document()
    : limits_(limits_for_mode(DocumentMode::Normal)), listeners_(std::make_shared<ListenerRegistry>()) {
  // Recording the empty table as saved is what makes a new document start clean.
  saved_ = current_state();
}

Document::Document(const std::filesystem::path& path) : Document() {
  load(path, std::nullopt);
}

bool Document::load(const std::filesystem::path& path) {
  return load(path, std::nullopt) == LoadStatus::Ok;
}

// Each step that can fail works on locals; members are assigned only after the last of them has
// succeeded, so a failed load leaves the open document intact.
Document::LoadStatus Document::load(const std::filesystem::path& path, std::optional<TextEncoding> forced) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LoadStatus::ReadError;
  const auto size = static_cast<std::uint64_t>(st.st_size);

  std::optional<TextEncoding> decode_with = forced;
  if (size >= kLargeTextBytes) {
    const std::string prefix = read_prefix(path, kEncodingPrefixBytes);
    const TextEncoding detected = forced ? *forced : encoding::detect_prefix(prefix);
    if (!detail::choose_large_path(size, detected)) {
      PieceTable mapped;
      if (!mapped.load_from_file(path.string(), kMapThreshold)) return LoadStatus::ReadError;
      table_ = std::move(mapped);
      // Only the prefix is examined for the line ending, so opening does not wait for a scan of
      // the whole mapped file.
      eol_ = detect_eol(prefix);
      encoding_ = detected;
      raw_bytes_ = true;
      take_loaded_state(path);
      return LoadStatus::Ok;
    }
    decode_with = detected;
  }

  std::optional<std::string> bytes = read_whole(path, size);
  if (!bytes) return LoadStatus::ReadError;
  // For a small file without a forced encoding `decode_with` is empty, and detection sees all the
  // bytes rather than a prefix.
  std::optional<encoding::DecodedText> decoded = encoding::decode_text(*bytes, decode_with);
  // A large file's prefix may mislead (a mark-less start, a late code page
  // letter); the whole text gets one more, automatic, try.
  if (!decoded && !forced && decode_with) decoded = encoding::decode_text(*bytes, std::nullopt);
  if (!decoded) return LoadStatus::DecodeError;
  // Releases the undecoded copy now, so that it does not take up memory beside the decoded text
  // while the table is built and listeners run.
  bytes.reset();

  eol_ = normalize_to_lf(decoded->text);
  encoding_ = decoded->encoding;
  raw_bytes_ = false;
  table_ = PieceTable(std::move(decoded->text));
  take_loaded_state(path);
  return LoadStatus::Ok;
}

// Takes the path by value, so a reload that passes the document's own path() stays valid while
// `path_` is assigned. The language is read before the move empties the argument.
void Document::take_loaded_state(std::filesystem::path path) {
  language_ = infer_language(path);
  path_ = std::move(path);
  start_fresh_history();
}

// Table, line ending and encoding must be set before this call, since the saved state is taken
// from them. The new serial keeps an older SavePoint from passing for the current state, and the
// mode is derived before Reset so listeners already see the new limits.
void Document::start_fresh_history() {
  ++edit_serial_;
  undo_stack_.clear();
  redo_stack_.clear();
  last_group_ = 0;
  saved_ = current_state();
  apply_mode_for_current_size();
  notify({Change::Kind::Reset, 0, {}});
}

void Document::replace_all(std::string text, TextEncoding encoding) {
  // Normalising changes `text` in place, so it has to come before the move into the table. Path
  // and language are left as they were.
  eol_ = normalize_to_lf(text);
  encoding_ = encoding;
  raw_bytes_ = false;
  table_ = PieceTable(std::move(text));
  start_fresh_history();
}

Document::HistoryState Document::current_state() const {
  return {table_.snapshot(), eol_, encoding_};
}

void Document::complete_index_before_change() {
  if (!table_.progressive()) return;
  const BufferLineIndex& index = table_.line_index();
  const std::uint64_t version = table_.version();
  // Scans the blocks the background has not delivered yet, on the calling thread. The table's
  // current version keeps them from being dropped as stale, and the loop stops as soon as the
  // index is complete.
  for (std::uint64_t block = 0; block < table_.index_block_count() && table_.progressive(); ++block) {
    if (!index.block_ingested(block)) {
      table_.ingest_block_from_worker(block, scan_block(table_.original_block_bytes(block)), version);
    }
  }
  // The text is the same but its root is new; without this, dirty() would compare against the old
  // root and report an untouched document as changed.
  if (undo_stack_.empty() && redo_stack_.empty()) saved_ = current_state();
  // Line counts jumped from estimates to exact values; views sized by the
  // estimate hear it before the edit itself.
  notify({Change::Kind::IndexProgress, 0, {}});
}

void Document::record_undo_step() {
  // Has to run before the table, line ending or encoding changes, because the state pushed is the
  // one undo returns to.
  undo_stack_.push_back(current_state());
  redo_stack_.clear();
}

bool Document::read_only() const {
  return raw_bytes_ && !is_utf8_family(encoding_);
}

void Document::insert(std::uint64_t offset, std::string_view bytes, std::uint64_t group) {
  if (bytes.empty() || read_only()) return;
  complete_index_before_change();
  // Edits with groups 7, 7, 0, 0 make three steps: the second 7 joins the first, each 0 stands
  // alone. A joining edit need not clear the redo stack, since undo sets `last_group_` to 0 and
  // the next edit therefore always records a step.
  if (group == 0 || group != last_group_) record_undo_step();
  last_group_ = group;
  ++edit_serial_;
  table_.insert(offset, bytes);
  notify({Change::Kind::Inserted, offset, std::string(bytes)});
}

void Document::erase(std::uint64_t offset, std::uint64_t length, std::uint64_t group) {
  if (length == 0 || offset >= table_.size() || read_only()) return;
  complete_index_before_change();
  if (group == 0 || group != last_group_) record_undo_step();
  last_group_ = group;
  ++edit_serial_;
  std::string removed = table_.erase(offset, length);
  if (!removed.empty()) notify({Change::Kind::Erased, offset, std::move(removed)});
}

void Document::replace_ranges(const std::vector<PieceTable::RangeEdit>& edits, std::uint64_t group) {
  if (edits.empty() || read_only()) return;
  std::uint64_t end = 0;
  for (const PieceTable::RangeEdit& edit : edits) {
    // All ranges are checked before anything changes. Ranges 2..5 and 5..9 may touch; 2..5 and
    // 4..6 fail because 4 < 5. As the ends never decrease, comparing the last one with the table
    // size covers them all.
    if (edit.start < end || edit.end < edit.start) return;
    end = edit.end;
  }
  if (end > table_.size()) return;
  complete_index_before_change();
  if (group == 0 || group != last_group_) record_undo_step();
  last_group_ = group;
  ++edit_serial_;
  table_.replace_ranges(edits);
  notify({Change::Kind::Reset, 0, {}});
}

bool Document::undo() { return step_history(undo_stack_, redo_stack_); }

bool Document::redo() { return step_history(redo_stack_, undo_stack_); }

bool Document::step_history(std::vector<HistoryState>& from, std::vector<HistoryState>& to) {
  if (from.empty()) return false;
  // After an edit from A to B the undo stack holds A. Undo pushes B onto the redo stack and
  // restores A; redo does the reverse.
  to.push_back(current_state());
  HistoryState state = std::move(from.back());
  from.pop_back();
  table_.restore(state.snapshot);
  eol_ = state.eol;
  encoding_ = state.encoding;
  // Keeps a following edit of the same group from joining a step that has just been undone or
  // redone.
  last_group_ = 0;
  ++edit_serial_;
  notify({Change::Kind::Reset, 0, {}});
  return true;
}

void Document::set_eol(EolKind eol) {
  if (eol == eol_ || read_only()) return;
  complete_index_before_change();
  record_undo_step();
  // Ends the running group, so that typing after the change gets its own undo step.
  last_group_ = 0;
  ++edit_serial_;
  eol_ = eol;
  notify({Change::Kind::EolChanged, 0, {}});
}

void Document::set_encoding(TextEncoding encoding) {
  if (encoding == encoding_ || !limits_.encoding_conversion || raw_bytes_) return;
  complete_index_before_change();
  record_undo_step();
  last_group_ = 0;
  ++edit_serial_;
  encoding_ = encoding;
  notify({Change::Kind::EncodingChanged, 0, {}});
}

bool Document::save(const std::filesystem::path& target_arg) {
  const std::filesystem::path target = target_arg.empty() ? path_ : target_arg;
  if (target.empty()) return false;
  AtomicFileWriter writer;
  if (!writer.open(target)) return false;

  const bool use_encoder = !raw_bytes_ && !is_utf8_family(encoding_);
  const bool convert_eol = !raw_bytes_ && eol_ != EolKind::Lf;
  std::optional<encoding::Encoder> encoder;
  if (use_encoder) encoder.emplace(encoding_);
  // A raw text already carries whatever mark its file began with, so none is added to it.
  if (!raw_bytes_ && is_utf8_family(encoding_) && !writer.write(encoding::bom(encoding_))) return false;

  bool ok = true;
  std::string converted;
  std::string encoded;
  table_.for_each_chunk(0, table_.size(), [&](std::string_view chunk) {
    while (ok && !chunk.empty()) {
      // A chunk of 2,500,000 bytes goes out as two slices of 1,048,576 and one of 402,848. Cuts
      // ignore character boundaries, which is why a single encoder sees all slices in order and
      // `finish` follows the last.
      std::string_view slice = chunk.substr(0, static_cast<std::size_t>(kSaveSliceBytes));
      chunk.remove_prefix(slice.size());
      if (convert_eol) {
        converted = apply_eol(slice, eol_);
        // The slice now points into `converted`, which therefore lives outside the loop and must
        // not change before the write.
        slice = converted;
      }
      if (encoder) {
        encoded.clear();
        ok = encoder->feed(slice, encoded) && writer.write(encoded);
      } else {
        ok = writer.write(slice);
      }
    }
    return ok;
  });
  if (ok && encoder) {
    encoded.clear();
    ok = encoder->finish(encoded) && writer.write(encoded);
  }
  if (!ok) {
    writer.abort();
    return false;
  }
  // Path and saved state change only after the commit, so a failed save leaves the document dirty
  // under its old path.
  if (!writer.commit()) return false;
  path_ = target;
  saved_ = current_state();
  return true;
}

void Document::mark_saved_at(std::filesystem::path path) {
  path_ = std::move(path);
  saved_ = current_state();
  // The next edit starts a new step even within the same group, which puts the saved state itself
  // on the undo stack.
  last_group_ = 0;
}

Document::SavePoint Document::save_point() const {
  return {table_.freeze(), current_state(), raw_bytes_, edit_serial_};
}

void Document::mark_saved_at(std::filesystem::path path, const SavePoint& point) {
  // Unchanged since the point, the current state is the one written, even
  // when completing the line index gave the table a new tree meanwhile.
  if (point.edit_serial == edit_serial_) {
    mark_saved_at(std::move(path));
    return;
  }
  path_ = std::move(path);
  // If the serial was 12 at the point and is 14 now, the written state becomes the saved one while
  // the current text stays dirty.
  saved_ = point.state;
  last_group_ = 0;
}

bool Document::dirty() const {
  if (!saved_) return true;
  return table_.snapshot().root != saved_->snapshot.root || eol_ != saved_->eol ||
         encoding_ != saved_->encoding;
}

std::optional<encoding::Unmappable> Document::first_unmappable() const {
  if (raw_bytes_ || is_utf8_family(encoding_)) return std::nullopt;
  return first_unmappable(table_.freeze(), encoding_);
}

std::optional<encoding::Unmappable> Document::first_unmappable(const FrozenText& text, TextEncoding encoding) {
  if (is_utf8_family(encoding)) return std::nullopt;
  // A trial run of what a save encodes, with the output cleared for each slice so memory stays
  // bounded. It touches only its arguments and locals, no document state.
  encoding::Encoder encoder(encoding);
  std::string discarded;
  bool ok = true;
  text.for_each_chunk(0, text.size(), [&](std::string_view chunk) {
    while (ok && !chunk.empty()) {
      const std::string_view slice = chunk.substr(0, static_cast<std::size_t>(kSaveSliceBytes));
      chunk.remove_prefix(slice.size());
      discarded.clear();
      ok = encoder.feed(slice, discarded);
    }
    return ok;
  });
  if (ok) {
    discarded.clear();
    ok = encoder.finish(discarded);
  }
  if (ok) return std::nullopt;
  return encoder.error;
}

Document::Subscription Document::add_listener(Listener callback) {
  // Ids are handed out once and not reused, so a late reset cannot remove another listener.
  const std::uint64_t id = listeners_->next_id++;
  listeners_->entries.push_back({id, std::move(callback)});
  return Subscription(listeners_, id);
}

void Document::notify(Change change) const {
  // A copy, so callbacks may add or remove listeners while they run.
  const std::vector<ListenerEntry> entries = listeners_->entries;
  for (const ListenerEntry& entry : entries) entry.callback(change);
}

bool Document::ingest_index_block(std::uint64_t block, const BlockNewlines& newlines, std::uint64_t version) {
  const bool completed = table_.ingest_block_from_worker(block, newlines, version);
  // Completing the index rebuilds the root; with no history the text is still the saved one, so it
  // is recorded again to stay clean.
  if (completed && undo_stack_.empty() && redo_stack_.empty()) saved_ = current_state();
  notify({Change::Kind::IndexProgress, 0, {}});
  return completed;
}

void Document::restore_index_from_sidecar(BufferLineIndex index) {
  // The table rebuilds its root from the original alone, which would drop
  // every edit; once anything was edited the index is exact anyway.
  if (!undo_stack_.empty() || !redo_stack_.empty()) return;
  table_.restore_full_index(std::move(index));
  saved_ = current_state();
  notify({Change::Kind::IndexProgress, 0, {}});
}

std::string Document::infer_language(const std::filesystem::path& path) {
  // "main.CPP" gives "cpp", "a.tar.gz" gives "gz", and ".profile" gives an empty string because a
  // leading dot starts no extension.
  std::string extension = path_to_utf8(path.extension());
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

void Document::apply_mode_for_current_size() {
  // Uses the size of the text in the table, not of the file: 5 MiB of UTF-16 holding only ASCII
  // decodes to about 2.5 MiB and is Normal.
  mode_ = mode_for_size(table_.size());
  limits_ = limits_for_mode(mode_);
}

}  // namespace editor
