/*
 * Turns a document into a patch against base RTF bytes, and a base plus such a patch back into a
 * document. The diff side writes the document as RTF and compares that text with the base; the
 * apply side places the hunks in its base, patches the text and reads it as RTF. Both sides share
 * one layout: a format byte, then the encoded hunks.
 */
#include "RtfRecovery.h"

#include <QByteArray>
#include <QTextDocument>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "RtfEntries.h"
#include "RtfRead.h"
#include "RtfWrite.h"
#include "editor/recovery/TextPatch.h"
#include "plugins/richtext/RichResult.h"

namespace rtf_plugin {

int rtf_recovery_diff(const std::uint8_t* base, std::size_t base_length, const EditorRichDocument* doc,
                      EditorBuffer* out) {
  if (!doc || !out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  // A null base becomes an empty view whatever its length says, so the RTF check refuses it.
  const std::string_view base_text(reinterpret_cast<const char*>(base), base ? base_length : 0);
  if (!richtext::looks_like_rtf(base_text.data(), base_text.size())) return EDITOR_ERR_INVALID;
  return richtext::guarded_rich_write(doc, out, [&](const QTextDocument& document) {
    const QByteArray written = richtext::qdoc_to_rtf(document, richtext::record_pictures(*doc));
    const std::string encoded = editor::patch::encode(editor::patch::diff(
        base_text, std::string_view(written.constData(), static_cast<std::size_t>(written.size())), kPatchContext));
    QByteArray patch;
    patch.reserve(static_cast<qsizetype>(1 + encoded.size()));
    patch += static_cast<char>(kPatchFormat);
    patch.append(encoded.data(), static_cast<qsizetype>(encoded.size()));
    return std::optional<QByteArray>(patch);
  });
}

int rtf_recovery_apply(const std::uint8_t* base, std::size_t base_length, const std::uint8_t* patch,
                       std::size_t patch_length, EditorRichResult* out, std::size_t* failed_hunks) {
  if (!out) return EDITOR_ERR_INVALID;
  // Cleared before the other checks, so their error returns leave a zeroed result.
  std::memset(out, 0, sizeof *out);
  if (!failed_hunks) return EDITOR_ERR_INVALID;
  const std::string_view base_text(reinterpret_cast<const char*>(base), base ? base_length : 0);
  // The length test must precede patch[0]; a length of 1 passes and gives decode an empty view.
  if (!richtext::looks_like_rtf(base_text.data(), base_text.size()) || !patch || patch_length < 1 ||
      patch[0] != kPatchFormat)
    return EDITOR_ERR_INVALID;
  try {
    const auto hunks =
        editor::patch::decode(std::string_view(reinterpret_cast<const char*>(patch) + 1, patch_length - 1));
    if (!hunks) return EDITOR_ERR_INVALID;
    const editor::patch::Placement placement = editor::patch::locate(base_text, *hunks);
    // All or nothing: if 1 of 3 hunks finds no place, *failed_hunks becomes 1 and no text is
    // built. Other returns leave *failed_hunks untouched.
    if (placement.failed != 0) {
      *failed_hunks = static_cast<std::size_t>(placement.failed);
      return EDITOR_ERR_CONFLICT;
    }
    const std::string text = editor::patch::apply(base_text, *hunks, placement.positions);
    return rtf_rich_read(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
  } catch (const std::bad_alloc&) {
    // Releases whatever out held when the exception came; callers get a code instead.
    richtext::free_rich_result(out);
    return EDITOR_ERR_NO_MEMORY;
  } catch (...) {
    richtext::free_rich_result(out);
    return EDITOR_ERR_FAILED;
  }
}

}  // namespace rtf_plugin
