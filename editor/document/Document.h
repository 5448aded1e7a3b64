// One open text document: its bytes (a piece table), where it lives on disk,
// the encoding and line ending it is saved with, its size mode, its undo and
// redo history and the listeners that keep views, layout, highlighting and
// search in step with it. No user interface; one thread (the GUI thread).
//
//   editor::Document doc;
//   if (doc.load(path, std::nullopt) != editor::Document::LoadStatus::Ok) report();
//   auto sub = doc.add_listener([](const editor::Document::Change& c) { ... });
//   doc.insert(0, "hello", group);
//   doc.undo();
//   doc.save({});
//
// A decoded document holds UTF-8 with '\n' line breaks: every file under
// kLargeTextBytes, and every file under kHugeSliceBytes whose encoding is not
// Utf8. UTF-8 files from kLargeTextBytes on, and every file from
// kHugeSliceBytes on, are memory-mapped and held as the file's own bytes and
// line endings (`raw_bytes()`), indexed progressively in the background. A raw
// document whose encoding is not UTF-8 cannot take typed text without
// corrupting the file, so it is read-only (`read_only()`).
//
// Owned by the editor tab (one per text tab) and the delimited-table tab;
// read by the layout manager and the views.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/encoding/Encoder.h"
#include "editor/encoding/LineEndings.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/text/FrozenText.h"
#include "editor/text/PieceTable.h"

namespace editor {

// Size boundaries of the modes: below kLargeTextBytes Normal, below
// kHugeSliceBytes LargeText, else HugeSlice.
inline constexpr std::uint64_t kLargeTextBytes = 4'194'304;
inline constexpr std::uint64_t kHugeSliceBytes = 1'073'741'824;
// Bytes at the start of a large file from which its encoding and line ending
// are detected.
inline constexpr std::uint64_t kEncodingPrefixBytes = 65'536;
// Largest slice a save writes or hands to the encoder at once.
inline constexpr std::uint64_t kSaveSliceBytes = 1'048'576;

// Values are stored by callers; they never change.
enum class DocumentMode : std::uint32_t {
  Normal = 0,
  LargeText = 1,
  HugeSlice = 2,
};

// What a size mode allows. Flags are bytes, 1 = allowed.
struct ModeLimits {
  std::uint8_t multiline_regex = 1;
  std::uint8_t symbol_indexing = 1;
  std::uint8_t minimap = 1;
  std::uint8_t soft_wrap = 1;
  std::uint8_t folding = 1;
  std::uint8_t breakpoints = 1;
  std::uint8_t eol_conversion = 1;
  std::uint8_t encoding_conversion = 1;
  std::uint64_t highlight_window_bytes = 1'048'576;  // syntax highlighting window around the view
  std::uint64_t max_search_hits = 100'000;           // in-document hits collected before truncation

  bool operator==(const ModeLimits&) const = default;
};

// The limits of a mode; any value other than LargeText and HugeSlice gives
// the Normal row.
ModeLimits limits_for_mode(DocumentMode mode);

// The mode of a text of `size` bytes.
DocumentMode mode_for_size(std::uint64_t size);

namespace detail {

// True when a file of `size` bytes (at least kLargeTextBytes) whose prefix
// reads as `encoding` is read and decoded whole instead of mapped: below
// kHugeSliceBytes and not Utf8.
bool choose_large_path(std::uint64_t size, encoding::TextEncoding encoding);

}  // namespace detail

class Document {
 public:
  enum class LoadStatus : std::uint32_t {
    Ok = 0,
    ReadError = 1,    // size unreadable, file unreadable or read failed
    DecodeError = 2,  // no encoding decodes the bytes
  };

  // What the undo history records: no text is copied, the snapshot shares
  // the tree.
  struct HistoryState {
    PieceTable::Snapshot snapshot;
    EolKind eol = EolKind::Lf;
    encoding::TextEncoding encoding = encoding::TextEncoding::Utf8;
  };

  // The record passed to listeners.
  struct Change {
    enum class Kind : std::uint32_t {
      Inserted = 0,         // offset given to insert, text = the inserted bytes
      Erased = 1,           // offset given to erase, text = the removed bytes
      Reset = 2,            // the whole text may differ (load, replace_all, replace_ranges, undo, redo)
      EolChanged = 3,
      IndexProgress = 4,    // line counts and offsets may have changed
      EncodingChanged = 5,
    };
    Kind kind = Kind::Reset;
    std::uint64_t offset = 0;
    std::string text;
  };

  using Listener = std::function<void(const Change&)>;

  struct ListenerEntry {
    std::uint64_t id = 0;
    Listener callback;
  };

  // Shared with the subscriptions only so that they can tell when the
  // document is gone; not for use from several threads.
  struct ListenerRegistry {
    std::vector<ListenerEntry> entries;  // registration order
    std::uint64_t next_id = 1;
  };

  // Keeps a listener registered until reset or destroyed. Move-only. Safe to
  // reset after the document is gone (it then does nothing), and from inside
  // the listener's own callback.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(std::weak_ptr<ListenerRegistry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Removes the callback if the document still exists, then forgets it.
    void reset();
    std::uint64_t id() const { return id_; }

   private:
    std::weak_ptr<ListenerRegistry> registry_;
    std::uint64_t id_ = 0;  // 0 once reset
  };

  // Untitled and empty: Normal, Lf, Utf8, no history, not dirty.
  Document();
  // Empty, then loads `path` with automatic encoding (the result is not
  // reported; check path() or dirty state if it matters).
  explicit Document(const std::filesystem::path& path);
  // Listeners and views hold references to a document: it stays in place.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // load(path, nothing) == Ok.
  bool load(const std::filesystem::path& path);
  // Replaces the document with the file at `path`, decoding it with `forced`
  // or the detected encoding (see the top of this file for what is mapped).
  // On success: path and language set, history emptied, saved state
  // recorded, mode derived, listeners told Reset. On failure the document
  // keeps its text, path, history and state and no listener is called.
  LoadStatus load(const std::filesystem::path& path, std::optional<encoding::TextEncoding> forced);

  // Replaces the whole text (UTF-8, any line endings: they are normalised and
  // the kind remembered) and records it as saved: for text from a format
  // plug-in or a recovery record. Not raw; history emptied; mode derived;
  // Reset.
  void replace_all(std::string text, encoding::TextEncoding encoding = encoding::TextEncoding::Utf8);

  // Inserts at `offset` (clipped by the table). Edits with the same non-zero
  // `group` as the previous edit join one undo step; group 0 always starts
  // one. Notifies Inserted with the caller's offset. No bytes, or a
  // read-only document: nothing at all.
  void insert(std::uint64_t offset, std::string_view bytes, std::uint64_t group);
  // Removes [offset, offset + length) clipped to the text, grouped as insert.
  // Notifies Erased with the removed bytes. Length 0, an offset at or past
  // the end, or a read-only document: nothing at all.
  void erase(std::uint64_t offset, std::uint64_t length, std::uint64_t group);
  // Every edit at once (see PieceTable::replace_ranges: ascending ranges
  // that do not overlap, offsets of the text before the edits), grouped as
  // insert; notifies Reset once. For replacements by the thousand, where
  // one insert and erase each would cost a tree edit and a notification
  // apiece. No edits, ranges out of order, overlapping or past the end, or
  // a read-only document: nothing at all.
  void replace_ranges(const std::vector<PieceTable::RangeEdit>& edits, std::uint64_t group);

  // False when there is nothing to undo / redo. Restore the text, line
  // ending and encoding of the step and notify Reset; mode, limits and
  // raw_bytes stay.
  bool undo();
  bool redo();

  // Undoable change of the line ending used when saving (the text in memory
  // is untouched); EolChanged. Nothing when unchanged or read-only.
  void set_eol(EolKind eol);
  // Undoable change of the saving encoding; EncodingChanged. Nothing when
  // unchanged, when the mode disallows encoding conversion, or when the
  // document is raw.
  void set_encoding(encoding::TextEncoding encoding);

  // Writes the text to `target` (empty = path()) through an atomic writer,
  // in the document's encoding and line ending, in slices of at most
  // kSaveSliceBytes; a raw document is written byte for byte. False when
  // there is no target, or the writer, a write or the encoder fails; the
  // target file is then untouched and the document unchanged. On success
  // path() is the target and the state is recorded as saved. No listener is
  // notified.
  bool save(const std::filesystem::path& target);
  // Records `path` and the current state as saved, after the save path wrote
  // the file itself. No notification.
  void mark_saved_at(std::filesystem::path path);

  // What a save writes, taken when it starts: the text frozen for a writer
  // on another thread, the line ending, encoding and raw flag it is written
  // with, and the state it is, for mark_saved_at once written.
  struct SavePoint {
    FrozenText text;
    HistoryState state;
    bool raw_bytes = false;
    std::uint64_t edit_serial = 0;  // the document's count of changes when taken
  };
  SavePoint save_point() const;
  // Records `path` and `point`'s state as saved, after the save path wrote
  // that state while the document went on: edits made meanwhile stay unsaved
  // (and undoing them gets back to the saved state). No notification.
  void mark_saved_at(std::filesystem::path path, const SavePoint& point);

  // The state differs from the saved one: the table's root is not the very
  // node saved (identity, not content), or the line ending or encoding
  // differ. Undo back to the saved state makes it clean again.
  bool dirty() const;
  // The state last loaded, saved or replaced; none before any of them.
  const std::optional<HistoryState>& saved_state() const { return saved_; }

  // The first character the saving encoding cannot represent; nothing for a
  // raw or UTF-8 document, or when everything maps.
  std::optional<encoding::Unmappable> first_unmappable() const;
  // The same for a frozen text saved in `encoding` (not raw), on any thread.
  static std::optional<encoding::Unmappable> first_unmappable(const FrozenText& text, encoding::TextEncoding encoding);

  // Registers `callback`, called for every later change until the returned
  // subscription is reset or destroyed. Callbacks run in registration order;
  // one added during a notification is first called for the next change, one
  // removed during a notification still gets the current one.
  [[nodiscard]] Subscription add_listener(Listener callback);

  // Hands a background line-index block of load `version` to the table
  // (stale or duplicate blocks are dropped); notifies IndexProgress either
  // way. True when the index became complete with it.
  bool ingest_index_block(std::uint64_t block, const BlockNewlines& newlines, std::uint64_t version);
  // Installs a complete index from the sidecar cache, right after loading;
  // IndexProgress. Ignored once the document has history (the table would
  // rebuild its text from the original and lose the edits).
  void restore_index_from_sidecar(BufferLineIndex index);

  void set_language(std::string language) { language_ = std::move(language); }
  // The path's extension without its dot, ASCII lower-cased; empty without
  // one. Mapping it to a highlighter is the syntax adapter's business.
  static std::string infer_language(const std::filesystem::path& path);

  // Derives mode and limits from the current size (load and replace_all do
  // it; edits never change the mode).
  void apply_mode_for_current_size();

  const PieceTable& table() const { return table_; }
  // For operations that keep the text as it is (release_mmap_to_owned once
  // indexing is done). Edits through it bypass history and listeners.
  PieceTable& mutable_table() { return table_; }
  const std::filesystem::path& path() const { return path_; }
  const std::string& language() const { return language_; }
  EolKind eol() const { return eol_; }
  encoding::TextEncoding encoding() const { return encoding_; }
  bool raw_bytes() const { return raw_bytes_; }
  // A raw document in an encoding other than UTF-8 (UTF-16 or a code page of
  // 1 GiB or more): edits and line-ending changes are refused.
  bool read_only() const;
  DocumentMode mode() const { return mode_; }
  const ModeLimits& limits() const { return limits_; }
  bool can_undo() const { return !undo_stack_.empty(); }
  bool can_redo() const { return !redo_stack_.empty(); }

 private:
  HistoryState current_state() const;
  // Completes a progressive line index before history records a snapshot,
  // so every snapshot carries exact newline counts; re-records the saved
  // state when nothing was edited yet (the table rebuilt its root).
  void complete_index_before_change();
  void record_undo_step();
  // Forgets the history, takes the current state as the saved one, picks
  // the size mode and tells listeners the whole text changed.
  void start_fresh_history();
  // Moves the newest state of `from` into the document and the current one
  // onto `to` (undo and redo are the same step with the stacks swapped).
  bool step_history(std::vector<HistoryState>& from, std::vector<HistoryState>& to);
  void take_loaded_state(std::filesystem::path path);
  void notify(Change change) const;

  PieceTable table_;
  std::filesystem::path path_;                // empty when untitled
  std::string language_;
  std::optional<HistoryState> saved_;         // last load, save, replacement or mark_saved_at
  EolKind eol_ = EolKind::Lf;
  encoding::TextEncoding encoding_ = encoding::TextEncoding::Utf8;
  bool raw_bytes_ = false;                    // the table holds the file's bytes as they are
  DocumentMode mode_ = DocumentMode::Normal;
  ModeLimits limits_;
  std::vector<HistoryState> undo_stack_;      // most recent last, unbounded
  std::vector<HistoryState> redo_stack_;      // most recent last, unbounded
  std::uint64_t last_group_ = 0;              // group of the last recorded edit; 0 = none
  std::uint64_t edit_serial_ = 0;             // counts changes of text, line ending, encoding
  std::shared_ptr<ListenerRegistry> listeners_;
};

}  // namespace editor
