/*
 * Adapts the RTF converters to the plug-in's reader and writer entries. Each entry passes a
 * callback to a guard from RichResult.h and only converts and fills in the result there; reading
 * goes from RTF through HTML, writing from a text document to RTF.
 */
#include "RtfEntries.h"

#include <QByteArray>
#include <QTextDocument>

#include <optional>
#include <vector>

#include "RtfRead.h"
#include "RtfWrite.h"
#include "plugins/richtext/RichResult.h"

namespace rtf_plugin {

int rtf_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out) {
  return richtext::guarded_rich_read(bytes, length, out, [](const QByteArray& input, EditorRichResult& result) {
    if (!richtext::looks_like_rtf(input.constData(), static_cast<std::size_t>(input.size())))
      return EDITOR_ERR_INVALID;
    std::vector<richtext::RtfImage> images;
    const QByteArray html = richtext::rtf_to_html(input, &images).toUtf8();
    // Set before the first copy is made, so a record given up halfway already names the function
    // that releases it.
    result.free = richtext::free_rich_result;
    result.kind = EDITOR_RICH_TEXT_HTML;
    result.format = richtext::kImageScheme;
    result.text = richtext::copy_out<char>(html, false);
    result.text_len = static_cast<std::size_t>(html.size());
    // A picture whose copy fails fails the read: without its bytes the next
    // save would drop it from the file.
    richtext::copy_images_out(images, result);
    return EDITOR_OK;
  });
}

int rtf_rich_write(const EditorRichDocument* doc, EditorBuffer* out) {
  return richtext::guarded_rich_write(doc, out, [doc](const QTextDocument& document) {
    // The pictures come from the caller's record and not from the text document, which is why the
    // callback captures `doc`.
    return std::optional<QByteArray>(richtext::qdoc_to_rtf(document, richtext::record_pictures(*doc)));
  });
}

}  // namespace rtf_plugin
