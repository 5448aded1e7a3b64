/*
 * Loads Markdown into a read-only text browser through the document's own parser, then puts cursor
 * and scroll bar back at the start, so no earlier position carries over.
 */
#include "app/plugins/MarkdownPreview.h"

#include "app/help/HelpTarget.h"

#include <QScrollBar>
#include <QTextCursor>

namespace kiv_app {

MarkdownPreview::MarkdownPreview(QWidget* parent) : QTextBrowser(parent) {
  setReadOnly(true);
  setOpenExternalLinks(true);
  help::set_context(this, help::kMarkdownLink);
}

void MarkdownPreview::render_markdown(const QString& markdown) {
  document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  moveCursor(QTextCursor::Start);
  verticalScrollBar()->setValue(0);
}

}  // namespace kiv_app
