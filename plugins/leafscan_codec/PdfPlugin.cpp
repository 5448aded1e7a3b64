// The leafscan_codec plug-in's record and its rich entries: a PDF is read as
// the plain text of its text layer, and a document is written as an A4 PDF.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "PdfText.h"
#include "editor/PluginAPI.h"
#include "plugins/richtext/RichResult.h"

namespace {

constexpr const char* kExtensions[] = {"pdf", nullptr};

constexpr auto* pdftext_free_result = &richtext::free_rich_result;

// Plain text (kind 0) and nothing else. A PDF without a text layer (a scan,
// pages of only white space), or bytes Qt cannot open as a PDF, give -3.
int pdftext_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out) {
  return richtext::guarded_rich_read(bytes, length, out, [](const QByteArray& input, EditorRichResult& result) {
    const QString text = richtext::pdf_extract(input);
    if (text.trimmed().isEmpty()) return EDITOR_ERR_INVALID;
    const QByteArray utf8 = text.toUtf8();
    result.kind = EDITOR_RICH_TEXT_PLAIN;
    result.text = richtext::copy_out<char>(utf8, false);
    result.text_len = static_cast<std::size_t>(utf8.size());
    result.free = pdftext_free_result;
    return EDITOR_OK;
  });
}

// The buffer's free is richtext::free_rich_bytes. Printed pictures are only those
// the record holds or data: URLs carry: nothing is read from the files the
// HTML names.
int pdftext_rich_write(const EditorRichDocument* doc, EditorBuffer* out) {
  return richtext::guarded_rich_write(doc, out, [](richtext::SelfContainedDocument& document) {
    richtext::stand_in_missing_pictures(document);
    QByteArray pdf;
    return richtext::qdoc_to_pdf(document, pdf) ? std::optional<QByteArray>(std::move(pdf)) : std::nullopt;
  });
}

// Every field not set here stays null: no lifecycle entries, no plain-text
// read or write, no pictures, no recovery channel.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.pdftext";
  info.name = "PDF Text";
  info.version = "1.0.0";
  info.description = "PDF text-extract reader / PDF export writer";
  info.capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RICH_WRITER;
  info.rich_extensions = kExtensions;
  info.rich_read = pdftext_rich_read;
  info.rich_features = 0;  // every optional editing feature
  info.rich_write = pdftext_rich_write;
  info.rich_paragraph_styles = 0;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
