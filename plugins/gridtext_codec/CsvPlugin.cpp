// The gridtext_codec plug-in: its record makes the host open ".csv" and
// ".tsv" files through its format reader and writer, which return the bytes
// they are given, and offers the column highlighter for text views of them.
#include <cstddef>
#include <cstdint>
#include <new>

#include "CsvTokenize.h"
#include "TextCopy.h"
#include "editor/PluginAPI.h"

// The highlighter keeps nothing between calls; the state only exists because
// the host asks for one per document.
struct EditorSyntaxState {
  int unused = 0;
};

namespace {

constexpr const char* kExtensions[] = {"csv", "tsv", nullptr};
constexpr const char* kLanguages[] = {"csv", "tsv", nullptr};

int read_csv(const std::uint8_t* utf8, std::size_t length, EditorBuffer* out) {
  return textcopy::copy_into(utf8, length, out);
}

int write_csv(const char* utf8, std::size_t length, EditorBuffer* out) { return textcopy::copy_into(utf8, length, out); }

EditorSyntaxState* csv_syntax_create(const char*) { return new (std::nothrow) EditorSyntaxState(); }

void csv_syntax_destroy(EditorSyntaxState* state) { delete state; }

// Every field not set here stays null.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.csv";
  info.name = "CSV / TSV";
  info.version = "1.0.0";
  info.author = "editor";
  info.description = "CSV and TSV reader/writer with row/column highlighting.";
  info.capabilities = EDITOR_CAP_FORMAT_READER | EDITOR_CAP_FORMAT_WRITER | EDITOR_CAP_SYNTAX;
  info.supported_extensions = kExtensions;
  info.read = read_csv;
  info.write = write_csv;
  info.syntax_languages = kLanguages;
  info.syntax_create = csv_syntax_create;
  info.syntax_destroy = csv_syntax_destroy;
  info.syntax_tokenize = csv_tokenize;
  info.syntax_free_spans = csv_syntax_free_spans;
  return info;
}

constexpr EditorPluginInfo g_info = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &g_info; }
