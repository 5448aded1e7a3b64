/*
 * Adapts a native plug-in's C function table to the rich format interface. Reading takes one path:
 * can_read checks the function pointers, call_rich_read fills a C result, the content is copied
 * into a document, a builder or a string, and then the result's own free function runs. Recovery
 * works alike, with a serialized document going in and a patch coming out, or a patch going in and
 * a result coming out. The plug-in pointer is shared by all of these, and the checks must come
 * first because the calls dereference it unchecked.
 */
#include "app/plugins/PluginRichCodec.h"

#include <QTextDocument>

#include <cstring>

#include "app/plugins/RichDocumentSerializer.h"
#include "editor/plugins/PluginCallGuard.h"

namespace kiv_app {
namespace {

// Gives the recovery calls a null pointer for empty input, where constData alone would give a
// non-null one. call_rich_read does not use it.
const std::uint8_t* bytes_or_null(const QByteArray& bytes) {
  return bytes.isEmpty() ? nullptr : reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

}  // namespace

PluginRichCodec::PluginRichCodec(const editor::LoadedPlugin* plugin, QString format_name)
    : plugin_(plugin), format_name_(std::move(format_name)) {
  // Without plug-in info the members keep their defaults. The features word is then 0, which
  // features() takes as everything offered, while a paragraph style word of 0 offers none.
  if (!plugin_ || !plugin_->info) return;
  features_ = plugin_->info->rich_features;
  paragraph_styles_ = plugin_->info->rich_paragraph_styles;
  if (plugin_->info->rich_image_scheme) image_scheme_ = QString::fromUtf8(plugin_->info->rich_image_scheme);
}

QStringList PluginRichCodec::extensions() const { return {format_name_}; }

richtext::RichFeatures PluginRichCodec::features() const {
  // A word holding just the lists bit gives false, false, true; a word of 0 gives true for all
  // three. The order of the values must match the fields of RichFeatures.
  const auto offers = [&](std::uint32_t bit) { return features_ == 0 || (features_ & bit) != 0; };
  return {offers(EDITOR_RICH_FEATURE_CHAR_TOGGLES), offers(EDITOR_RICH_FEATURE_ALIGNMENT),
          offers(EDITOR_RICH_FEATURE_LISTS)};
}

richtext::ParagraphStyles PluginRichCodec::paragraph_styles() const {
  return {(paragraph_styles_ & EDITOR_RICH_STYLE_QUOTE) != 0, (paragraph_styles_ & EDITOR_RICH_STYLE_CODE) != 0};
}

QString PluginRichCodec::image_scheme() const { return image_scheme_; }

bool PluginRichCodec::can_read() const { return plugin_ && plugin_->info && plugin_->info->rich_read; }

int PluginRichCodec::call_rich_read(const QByteArray& bytes, EditorRichResult& result) const {
  // Zero-filling makes any field the plug-in leaves alone read as null or 0, which the later tests
  // of text and free rely on.
  std::memset(&result, 0, sizeof result);
  editor::PluginCallGuard guard(*plugin_, editor::PluginCaller::Gui);
  // An empty array still goes in as a valid pointer, with length 0.
  return plugin_->info->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()), &result);
}

bool PluginRichCodec::read(const QByteArray& bytes, QTextDocument& document) {
  if (!can_read()) return false;
  EditorRichResult result;
  // On any other status the result's fields are not looked at, not even its free pointer.
  if (call_rich_read(bytes, result) != EDITOR_OK) return false;
  // The document has to be built before the release below, since the result's memory belongs to
  // the plug-in and ends there.
  assemble_rich_document(result, document);
  if (result.free) result.free(&result);
  return true;
}

std::unique_ptr<RichDocumentBuilder> PluginRichCodec::begin_read(const QByteArray& bytes,
                                                                 QTextDocument& document) {
  if (!can_read()) return nullptr;
  EditorRichResult result;
  if (call_rich_read(bytes, result) != EDITOR_OK) return nullptr;
  // The builder outlives this call but the result does not, so it must hold its own copy by the
  // time free runs.
  auto builder = std::make_unique<RichDocumentBuilder>(result, document);
  if (result.free) result.free(&result);
  return builder;
}

QString PluginRichCodec::read_text(const QByteArray& bytes) const {
  if (!can_read()) return {};
  EditorRichResult result;
  if (call_rich_read(bytes, result) != EDITOR_OK) return {};
  // A separate string keeps the decoded text alive past the release; fromUtf8 copies the bytes.
  QString text;
  // The length is a byte count of any size, never a terminator marker.
  if (result.text != nullptr) text = QString::fromUtf8(result.text, static_cast<qsizetype>(result.text_len));
  if (result.free) result.free(&result);
  return text;
}

std::string PluginRichCodec::plugin_id() const {
  if (!plugin_ || !plugin_->info || !plugin_->info->id) return {};
  return plugin_->info->id;
}

bool PluginRichCodec::has_recovery() const {
  // can_read comes first because it also proves that the plug-in and its info are not null.
  return can_read() && plugin_->info->recovery_diff && plugin_->info->recovery_apply;
}

std::optional<QByteArray> PluginRichCodec::recovery_diff(const QByteArray& base,
                                                         const QTextDocument& document) const {
  if (!has_recovery()) return std::nullopt;
  // The serializer stays a local of the whole method because the plug-in receives a pointer to its
  // document member and reads it during the call.
  const RichDocumentSerializer serializer(document, format_name_.toStdString());
  EditorBuffer buffer{};
  int status = EDITOR_ERR_FAILED;
  {
    // The inner block ends the guard as soon as the plug-in returns, so copying the patch does not
    // hold up other callers.
    editor::PluginCallGuard guard(*plugin_, editor::PluginCaller::Gui);
    status = plugin_->info->recovery_diff(bytes_or_null(base), static_cast<std::size_t>(base.size()),
                                          &serializer.document, &buffer);
  }
  std::optional<QByteArray> patch;
  if (status == EDITOR_OK && buffer.data && buffer.size > 0) {
    // This constructor copies the bytes, so the patch stays valid after the buffer is freed below.
    patch.emplace(reinterpret_cast<const char*>(buffer.data), static_cast<qsizetype>(buffer.size));
  }
  // The buffer is released whatever the status, as it started zeroed and a null free means there
  // is nothing to release.
  if (buffer.free) buffer.free(&buffer);
  return patch;
}

RecoveryApply PluginRichCodec::recovery_apply(const QByteArray& base, const QByteArray& patch,
                                              QTextDocument& document, std::size_t* failed) const {
  // Cleared before the first exit, so a caller never sees a count left from an earlier call.
  if (failed) *failed = 0;
  if (!has_recovery() || patch.isEmpty()) return RecoveryApply::Failed;
  EditorRichResult result;
  std::memset(&result, 0, sizeof result);
  std::size_t failed_hunks = 0;
  int status = EDITOR_ERR_FAILED;
  {
    editor::PluginCallGuard guard(*plugin_, editor::PluginCaller::Gui);
    status = plugin_->info->recovery_apply(bytes_or_null(base), static_cast<std::size_t>(base.size()),
                                           reinterpret_cast<const std::uint8_t*>(patch.constData()),
                                           static_cast<std::size_t>(patch.size()), &result, &failed_hunks);
  }
  if (status == EDITOR_OK) {
    // The document is touched only on this path; a conflict or failure leaves it as it was.
    assemble_rich_document(result, document);
    if (result.free) result.free(&result);
    return RecoveryApply::Applied;
  }
  if (status == EDITOR_ERR_CONFLICT) {
    if (failed) *failed = failed_hunks;
    return RecoveryApply::Conflict;
  }
  return RecoveryApply::Failed;
}

}  // namespace kiv_app
