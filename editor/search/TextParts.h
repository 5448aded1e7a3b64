// Reading a file of any size and supported encoding as consecutive decoded
// UTF-8 parts, and fetching a few of its lines.
//
//   auto code = editor::read_text_parts(path, 4 << 20, [&](const editor::TextPart& part) {
//     if (part.first) restart();          // a restarted pass begins again at offset 0
//     consume(part.text);
//     return true;                        // false stops the read (code Stopped)
//   });
//
// Find in files streams large files through these readers, the content-index
// builder reads every file through the stream form, and the search panel's
// line loader fetches result lines with read_text_lines. Memory per call is
// about two parts whatever the file's size. Every function may run on many
// threads at once; each call shares nothing but its thread's decoded-text
// buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/encoding/TextEncoding.h"

namespace editor {

// Bytes of a file inspected by the binary test before any part is decoded.
inline constexpr std::uint64_t kTextHeadBytes = 8192;
// Bytes the encoding of a pass is guessed from.
inline constexpr std::uint64_t kDetectPrefixBytes = 65536;

// One part as the callback sees it; the view is valid only during the call.
struct TextPart {
  // UTF-8 text. For Utf8 and Utf8Bom the file's raw bytes (a part may end
  // inside a character); for the other encodings whole decoded characters.
  std::string_view text;
  std::uint64_t pass_bytes = 0;  // file bytes read in this pass (offset just past them)
  std::uint64_t read_bytes = 0;  // file bytes read in all, a started-over pass included
  // First part of a pass: forget everything kept from earlier parts.
  bool first = false;
  encoding::TextEncoding encoding = encoding::TextEncoding::Utf8;
};

// How a read ended. The values are part of the contract.
enum class ReadTextCode : int {
  Done = 0,         // the whole file was handed over
  Binary = 1,       // the head looks binary; nothing was handed over
  Failed = 2,       // the file cannot be opened or a read failed
  Undecodable = 3,  // not decodable, even after the one restart
  Stopped = 4,      // the callback returned false
};

using TextPartCallback = std::function<bool(const TextPart&)>;

// Opens `path`, tests its first kTextHeadBytes for binary content (a
// byte-order mark means text) and reads it as parts of about `part_bytes`
// file bytes. The callback is never called after it returned false. A part
// size of 0 reads one byte per part.
ReadTextCode read_text_parts(const std::filesystem::path& path, std::uint64_t part_bytes,
                             const TextPartCallback& on_part);

// The same on an open binary stream positioned just after the bytes already
// in `buffer` (which may be empty); the binary test is the caller's. The
// encoding is detected from the first kDetectPrefixBytes; when decoding fails
// the file is read once more from the start as UTF-8 or a one-byte code page
// (the stream must be seekable), its parts again starting with `first` set.
ReadTextCode read_text_parts(std::istream& stream, std::string& buffer, std::uint64_t part_bytes,
                             const TextPartCallback& on_part);

// The texts (without line breaks: LF, CR LF or lone CR) of the given 0-based
// line numbers, which must be ascending (repeats allowed; a number below its
// predecessor is never found). One entry per requested number; numbers past
// the last line stay empty. Nothing when the file cannot be read, looks
// binary or cannot be decoded. Stops reading once the last line is complete.
std::optional<std::vector<std::optional<std::string>>> read_text_lines(
    const std::filesystem::path& path, std::uint64_t part_bytes, std::span<const std::uint32_t> lines);

// The path's generic form ("/" separators) as UTF-8: a byte copy of the
// path's text. Paths in find-in-files results use this form.
std::string path_to_utf8_generic(const std::filesystem::path& path);

namespace detail {

// The path's file name as UTF-8, or nothing when its bytes are not
// well-formed UTF-8 (names on this platform are raw bytes).
std::optional<std::string> file_name_utf8(const std::filesystem::path& path);

// The root-relative path of `name` in folder `dir`: `dir` as given when it is
// relative ("a" gives "a/name", "" gives "name"), else `dir` made lexically
// relative to `root` (the root itself gives just "name").
std::string root_relative(const std::filesystem::path& root, const std::string& dir,
                          const std::string& name);

// The part size read_text_parts reads with when asked for `part_bytes`: at
// least 1 (parts of 0 bytes would never reach the end of the file) and small
// enough that one more byte never overflows.
std::uint64_t effective_part_bytes(std::uint64_t part_bytes);

// Grows `s` towards `target` bytes by reading from `stream`, keeping what it
// held; shorter at the end of the stream. Storage grows with what was
// actually read, not with `target`. False when the stream reports a read
// error (a short read at the end of the file is not one).
bool read_more(std::istream& stream, std::string& s, std::uint64_t target);

}  // namespace detail
}  // namespace editor
