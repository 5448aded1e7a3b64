// Line endings. Text inside the editor separates lines with a single LF; a
// file's own kind is detected on load, remembered as an EolKind, and written
// back only when text leaves the editor.
//
//   editor::EolKind kind = editor::normalize_to_lf(text);  // text now uses LF
//   std::string out = editor::apply_eol(text, kind);        // back as it was
//
// The vote: count CR LF pairs, lone CRs (a CR at the very end included) and
// lone LFs; CRLF wins every tie, LF wins a tie against CR, no breaks is LF.
// All three work one byte at a time, so they may run on slices of a larger
// text (apply_eol) or whole gigabyte documents (detect and normalise).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// The values are stored in recovery records; they never change.
enum class EolKind : std::uint32_t {
  Lf = 0,
  Crlf = 1,
  Cr = 2,
};

// The kind the vote gives for `text`.
EolKind detect_eol(std::string_view text);

// Turns every CR LF and lone CR of `text` into LF, in place, in one pass;
// returns the kind detect_eol would have given for the text before.
EolKind normalize_to_lf(std::string& text);

// A copy of LF text with each LF written as `kind`; CR bytes already in the
// text are copied as they are.
std::string apply_eol(std::string_view text, EolKind kind);

}  // namespace editor
