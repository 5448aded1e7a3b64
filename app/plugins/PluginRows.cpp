/*
 * Turns plug-in metadata into display rows and holds the catalogue of translatable plug-in texts.
 * Native plug-ins pass through plugin_row_info, which reads a C struct whose strings and lists may
 * be null, and web plug-ins through core_plugin_row_info, which reads JSON. Both send the name
 * through translate_plugin_text, so the text a plug-in supplies serves as the lookup key. The
 * table itself is not consulted for that lookup.
 */
#include "app/plugins/PluginRows.h"

#include <QCoreApplication>

namespace kiv_app {

// QT_TRANSLATE_NOOP leaves each literal unchanged and only marks it for Qt's extraction tool. An
// entry must match the plug-in's own text exactly, down to a final full stop, or the lookup
// misses. The size is repeated in the header and must change with the list: too many entries do
// not compile, and too few leave null pointers at the end.
const std::array<const char*, 29> kTexts = {
    QT_TRANSLATE_NOOP("PluginCatalog", "EPUB"),
    QT_TRANSLATE_NOOP("PluginCatalog", "EPUB reader/writer"),
    QT_TRANSLATE_NOOP("PluginCatalog", "FB2"),
    QT_TRANSLATE_NOOP("PluginCatalog", "FictionBook 2 reader/writer"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Images"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Decodes raster and SVG images for the image viewer tab"),
    QT_TRANSLATE_NOOP("PluginCatalog", "PDF Text"),
    QT_TRANSLATE_NOOP("PluginCatalog", "PDF text-extract reader / PDF export writer"),
    QT_TRANSLATE_NOOP("PluginCatalog", "RTF"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Rich Text Format reader/writer"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Plain Text"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Reader/writer for plain text files (.txt, .log)."),
    QT_TRANSLATE_NOOP("PluginCatalog", "Markdown"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Markdown reader/writer."),
    QT_TRANSLATE_NOOP("PluginCatalog", "CSV / TSV"),
    QT_TRANSLATE_NOOP("PluginCatalog", "CSV and TSV reader/writer with row/column highlighting."),
    QT_TRANSLATE_NOOP("PluginCatalog", "Tree-sitter"),
    QT_TRANSLATE_NOOP("PluginCatalog",
                      "Tree-sitter syntax highlighter for C, C++, Python, Go, JavaScript, HTML and Markdown, "
                      "including code inside Markdown fenced blocks."),
    QT_TRANSLATE_NOOP("PluginCatalog", "Paper \u00b7 Gradients"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Warm paper colour theme, light and dark."),
    QT_TRANSLATE_NOOP("PluginCatalog", "Git"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Version control (libgit2): gutter diff vs HEAD, status, branch."),
    QT_TRANSLATE_NOOP("PluginCatalog", "Source control for git repositories"),
    QT_TRANSLATE_NOOP("PluginCatalog", "clangd LSP diagnostics"),
    QT_TRANSLATE_NOOP("PluginCatalog", "UE clangd config"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Generates .clangd for Unreal Engine projects from UBT output"),
    QT_TRANSLATE_NOOP("PluginCatalog", "WebView Renderer"),
    QT_TRANSLATE_NOOP("PluginCatalog", "Markdown + Mermaid Preview"),
    QT_TRANSLATE_NOOP("PluginCatalog", "HTML Preview"),
};

QString translate_plugin_text(const char* text) {
  if (!text) return {};
  // Qt returns the source text when it finds no translation, so a plug-in outside the catalogue
  // shows its own wording.
  return QCoreApplication::translate(kPluginCatalogContext, text);
}

QStringList catalogued_plugin_texts() {
  QStringList texts;
  for (const char* text : kTexts) texts.append(QString::fromUtf8(text));
  return texts;
}

namespace {

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The entries of a null-terminated list; empty for a null list.
QStringList entries(const char* const* list) {
  QStringList result;
  // The one condition covers both a null list and the null entry that ends a list.
  for (; list && *list; ++list) result.append(QString::fromUtf8(*list));
  return result;
}

// The capability roles, in the order they are tried.
struct CapabilityRole {
  std::uint32_t bit;
  const char* role;
};
// Order decides for a plug-in with several bits: one with both the tool and the theme bit is shown
// as a tool. The texts stay untranslated here and are looked up on use, so the table can be
// constexpr.
constexpr CapabilityRole kCapabilityRoles[] = {
    {EDITOR_CAP_VCS, QT_TRANSLATE_NOOP("PluginRowInfo", "version control")},
    {EDITOR_CAP_RENDERER, QT_TRANSLATE_NOOP("PluginRowInfo", "renderer")},
    {EDITOR_CAP_TOOL, QT_TRANSLATE_NOOP("PluginRowInfo", "tool")},
    {EDITOR_CAP_THEME, QT_TRANSLATE_NOOP("PluginRowInfo", "theme")},
};

// Extensions win over languages, and languages over capabilities. A list of "csv" and "tsv"
// becomes ".csv .tsv", even if the plug-in also names syntax languages.
QString role_of(const EditorPluginInfo& info) {
  if (const QStringList extensions = entries(info.supported_extensions); !extensions.isEmpty()) {
    QStringList dotted;
    for (const QString& extension : extensions) dotted.append(QLatin1Char('.') + extension);
    return dotted.join(QLatin1Char(' '));
  }
  if (const QStringList languages = entries(info.syntax_languages); !languages.isEmpty()) {
    // The languages go in after translation, so a translator may move the placeholder; "c" and
    // "cpp" give "syntax: c, cpp" in English.
    return QCoreApplication::translate("PluginRowInfo", "syntax: %1").arg(languages.join(QLatin1String(", ")));
  }
  for (const CapabilityRole& entry : kCapabilityRoles) {
    if (info.capabilities & entry.bit) return QCoreApplication::translate(kPluginRowContext, entry.role);
  }
  return QString::fromUtf16(kNoRole);
}

}  // namespace

PluginRowInfo plugin_row_info(const EditorPluginInfo& info, bool enabled) {
  PluginRowInfo row;
  row.id = utf8(info.id);
  // Only a null name falls back to the id, which is shown untranslated.
  row.name = info.name ? translate_plugin_text(info.name) : row.id;
  row.version = utf8(info.version);
  row.role = role_of(info);
  row.description = translate_plugin_text(info.description);
  row.enabled = enabled;
  return row;
}

PluginRowInfo core_plugin_row_info(const QJsonObject& metadata) {
  PluginRowInfo row;
  row.id = metadata.value(QLatin1String("id")).toString();
  // The UTF-8 bytes are a temporary that lives to the end of this statement, long enough for the
  // translation call to read the pointer.
  row.name = translate_plugin_text(metadata.value(QLatin1String("name")).toString().toUtf8().constData());
  row.version = metadata.value(QLatin1String("version")).toString();
  row.role = QCoreApplication::translate("PluginRowInfo", "web preview");
  // The description stays empty and enabled keeps its default of true, as a core row has no
  // switch.
  row.core = true;
  return row;
}

}  // namespace kiv_app
