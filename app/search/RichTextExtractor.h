// Rich documents (books, RTF: whatever an enabled rich-reader plug-in opens)
// as plain text for find in files, the content index and the result preview.
//
//   const editor::TextExtractor extractor = kiv_app::make_rich_text_extractor(plugins);
//   editor::file_search(snapshot, query, options, on_result, cancelled, &extractor);
//
// The extractor holds only a reference to the plug-in manager, which outlives
// it; it may be copied and called from any number of threads at once. Calls
// into one plug-in are serialised by the plug-in's call guard, GUI callers
// first, and a waiting caller gives up as soon as its stop predicate says so.
#pragma once

#include <QString>
#include <QStringList>

#include "editor/search/TextExtractor.h"

namespace editor {
class PluginManager;
}

namespace kiv_app {

// `handles`: an enabled rich reader claims the file's extension (lower-cased,
// without its dot; no extension is the empty one). `extract`: the reader's
// text of the bytes, flattened from HTML when the plug-in gives HTML, trimmed;
// nothing when no plug-in reads it, the plug-in fails, `stop` turned true
// before the call, or the text is blank. Nothing is logged.
editor::TextExtractor make_rich_text_extractor(editor::PluginManager& plugins);

// The plain text of a rich reader's HTML: block ends and line breaks become
// line feeds, tags go, numeric references and the six common named ones are
// decoded once (so "&amp;lt;" stays "&lt;"), and runs of blank lines shrink
// to one. Not trimmed.
QString html_to_search_text(QString html);

// "*.<ext>" for every extension an enabled rich reader lists (its rich list,
// then its general one), lower-cased, in plug-in and list order, each once.
QStringList rich_reader_patterns(const editor::PluginManager& plugins);

}  // namespace kiv_app
