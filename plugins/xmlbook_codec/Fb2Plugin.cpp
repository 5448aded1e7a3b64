// The xmlbook_codec plug-in's record and its rich entries: a FictionBook 2
// book is read into one HTML text, the pictures it shows and its
// description, and a document is written back as a book.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Fb2Format.h"
#include "Fb2Read.h"
#include "Fb2Write.h"
#include "editor/PluginAPI.h"
#include "plugins/richtext/RichResult.h"

namespace {

constexpr const char* kExtensions[] = {"fb2", nullptr};
constexpr QByteArrayView kRootName = "<FictionBook";
// None of the optional editing features: the bit is outside all three.
constexpr std::uint32_t kNoOptionalFeatures = 0x80000000u;

using richtext::copy_out;

constexpr auto* fb2_free_result = &richtext::free_rich_result;

// Fills `out` from the book. Throws std::bad_alloc; whatever was filled is
// then released by fb2_free_result. Every allocation counts: a result
// without its description or a picture's bytes would save a book without
// them.
void fill_result(const richtext::Fb2Parsed& book, EditorRichResult& out) {
  out.free = fb2_free_result;
  out.kind = EDITOR_RICH_TEXT_HTML;
  out.format = richtext::kFb2ImageScheme;
  const QByteArray html = book.html.toUtf8();
  out.text = copy_out<char>(html, false);
  out.text_len = static_cast<std::size_t>(html.size());

  richtext::copy_images_out(book.images, out);
  const QByteArray metadata = book.description.isEmpty() ? richtext::fb2_minimal_description() : book.description;
  out.metadata = copy_out<char>(metadata, false);
  out.metadata_len = static_cast<std::size_t>(metadata.size());
}

int fb2_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out) {
  return richtext::guarded_rich_read(bytes, length, out, [](const QByteArray& input, EditorRichResult& result) {
    if (!input.contains(kRootName)) return EDITOR_ERR_INVALID;
    fill_result(richtext::fb2_to_html(input), result);
    return EDITOR_OK;
  });
}

int fb2_rich_write(const EditorRichDocument* doc, EditorBuffer* out) {
  return richtext::guarded_rich_write(doc, out,
                                      [](const QTextDocument& document) { return richtext::qdoc_to_fb2(document); });
}

// Every field not set here stays null: no lifecycle entries, no plain-text
// read or write, no recovery channel.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.fb2";
  info.name = "FB2";
  info.version = "1.0.0";
  info.description = "FictionBook 2 reader/writer";
  info.capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RICH_WRITER;
  info.rich_extensions = kExtensions;
  info.rich_read = fb2_rich_read;
  info.rich_features = kNoOptionalFeatures;
  info.rich_write = fb2_rich_write;
  info.rich_paragraph_styles = EDITOR_RICH_STYLE_QUOTE;
  info.rich_image_scheme = richtext::kFb2ImageScheme;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
