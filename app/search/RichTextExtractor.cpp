/*
 * Turns rich documents into searchable text through the plug-in that claims their extension. The
 * extractor's two callables share one lookup by extension; extraction then waits for its turn with
 * the plug-in, copies the result out, flattens HTML and trims. Flattening works in a fixed order:
 * line ends, tags, numeric references, named ones, blank lines. The pattern list is built
 * separately, from the extensions the plug-ins declare.
 */
#include "app/search/RichTextExtractor.h"

#include <QRegularExpression>
#include <QSet>

#include <cstdint>
#include <string_view>

#include "editor/PluginAPI.h"
#include "editor/plugins/PluginCallGuard.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {
namespace {

// The path's extension without its dot, lower-cased; "" for none (and for a
// name ending in a bare dot).
QString ext_lower(const std::filesystem::path& path) {
  QString extension = QString::fromStdString(path.extension().string());
  if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
  return extension.toLower();
}

const editor::LoadedPlugin* rich_reader_for(const editor::PluginManager& plugins, const std::filesystem::path& path) {
  // A named local, since the string view below points into its bytes.
  const QByteArray extension = ext_lower(path).toUtf8();
  return plugins.find_rich_reader(std::string_view(extension.constData(), static_cast<std::size_t>(extension.size())));
}

// Replaces each match of `entity` (capture 1: the number in `base`) by its
// code point; a number outside U+0001..U+10FFFF, or too long to read, drops
// the reference.
void decode_numeric(QString& text, const QRegularExpression& entity, int base) {
  QRegularExpressionMatchIterator matches = entity.globalMatch(text);
  // Without a reference the text stays untouched and nothing is copied.
  if (!matches.hasNext()) return;
  QString decoded;
  decoded.reserve(text.size());
  // End of the part of `text` already handled. For "a&#65;b" the loop adds "a" and "A" and sets
  // this to 6; the tail after the loop adds "b".
  qsizetype copied = 0;
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    decoded += QStringView(text).mid(copied, match.capturedStart() - copied);
    bool ok = false;
    // `ok` turns false when the number overflows, so the reference is dropped like one out of
    // range.
    const uint code = match.capturedView(1).toUInt(&ok, base);
    if (ok && code >= 1 && code <= 0x10FFFF) {
      const char32_t point = code;
      decoded += QString::fromUcs4(&point, 1);
    }
    copied = match.capturedEnd();
  }
  decoded += QStringView(text).mid(copied);
  text = std::move(decoded);
}

std::optional<std::string> extract_text(const editor::PluginManager& plugins, const std::filesystem::path& path,
                                        std::string_view bytes, const std::function<bool()>& stop) {
  // Looked up afresh, so this does not depend on an earlier `handles` call; nothing is returned
  // when no reader claims the path now.
  const editor::LoadedPlugin* plugin = rich_reader_for(plugins, path);
  if (!plugin || !plugin->info || !plugin->info->rich_read) return std::nullopt;
  QString text;
  std::uint32_t kind = EDITOR_RICH_TEXT_PLAIN;
  {
    // The guard lives only in this block, so the HTML is flattened after it has gone and does not
    // prolong the plug-in's turn.
    editor::PluginCallGuard guard(*plugin, stop);
    // `stop` is asked again because waiting for the turn may have taken a while; an empty function
    // never stops.
    if (!guard.holds_turn() || (stop && stop())) return std::nullopt;
    EditorRichResult result{};
    // A plug-in that fails owns whatever it left in the record.
    if (plugin->info->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &result) !=
        EDITOR_OK)
      return std::nullopt;
    // Copied before the plug-in's own `free` releases the record. The given length bounds the
    // text, so no terminator is needed.
    if (result.text) text = QString::fromUtf8(result.text, static_cast<qsizetype>(result.text_len));
    kind = result.kind;
    if (result.free) result.free(&result);
  }
  // Any other kind passes through as plain text.
  if (kind == EDITOR_RICH_TEXT_HTML) text = html_to_search_text(std::move(text));
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

}  // namespace

editor::TextExtractor make_rich_text_extractor(editor::PluginManager& plugins) {
  return editor::TextExtractor{
      [&plugins](const std::filesystem::path& path) { return rich_reader_for(plugins, path) != nullptr; },
      [&plugins](const std::filesystem::path& path, std::string_view bytes, const std::function<bool()>& stop) {
        return extract_text(plugins, path, bytes, stop);
      }};
}

QString html_to_search_text(QString html) {
  // Only closing block tags and <br> end a line: "<p>a</p><p>b</p>" becomes "a\nb\n". Opening tags
  // go with the rest.
  static const QRegularExpression line_ends(QStringLiteral(R"(</(?:p|div|h[1-6]|li|tr|blockquote)\s*>|<br\s*/?>)"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  static const QRegularExpression decimal(QStringLiteral(R"(&#(\d+);)"));
  static const QRegularExpression hexadecimal(QStringLiteral("&#x([0-9A-Fa-f]+);"));
  static const QRegularExpression blank_lines(QStringLiteral("\n{3,}"));

  // Must precede the tag removal, which would otherwise join neighbouring blocks into one word.
  html.replace(line_ends, QStringLiteral("\n"));
  // Before the entities are decoded: "&lt;b&gt;" is text and must come out as "<b>", not be
  // removed as a tag.
  html.remove(tags);
  decode_numeric(html, decimal, 10);
  decode_numeric(html, hexadecimal, 16);
  // "&amp;" last, so that an escaped entity comes out as the entity's text.
  html.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  html.replace(QLatin1String("&apos;"), QLatin1String("'"));
  html.replace(QLatin1String("&lt;"), QLatin1String("<"));
  html.replace(QLatin1String("&gt;"), QLatin1String(">"));
  html.replace(QLatin1String("&quot;"), QLatin1String("\""));
  html.replace(QLatin1String("&amp;"), QLatin1String("&"));
  // Two line feeds leave one blank line. Lines holding spaces break a run and are kept.
  html.replace(blank_lines, QStringLiteral("\n\n"));
  return html;
}

QStringList rich_reader_patterns(const editor::PluginManager& plugins) {
  QStringList patterns;
  QSet<QString> seen;
  for (const editor::LoadedPlugin& plugin : plugins.plugins()) {
    const EditorPluginInfo* info = plugin.info;
    if (!info || !(info->capabilities & EDITOR_CAP_RICH_READER)) continue;
    // A plug-in without an id cannot be asked about and is listed.
    if (info->id && !plugins.is_enabled(info->id)) continue;
    // Either list may be null; each ends with a null entry. "EPUB", "rtf" in the first and "rtf"
    // in the second give "*.epub", "*.rtf".
    for (const char* const* list : {info->rich_extensions, info->supported_extensions}) {
      if (!list) continue;
      for (const char* const* extension = list; *extension; ++extension) {
        const QString pattern = QStringLiteral("*.") + QString::fromUtf8(*extension).toLower();
        if (seen.contains(pattern)) continue;
        seen.insert(pattern);
        patterns << pattern;
      }
    }
  }
  return patterns;
}

}  // namespace kiv_app
