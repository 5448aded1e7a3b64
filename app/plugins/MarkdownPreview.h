// The plain Markdown preview: a read-only text browser that an editor tab
// shows when no Markdown preview plug-in is loaded. Links open outside the
// application.
//
//   auto* preview = new MarkdownPreview(tab);
//   preview->render_markdown(text);   // shown from the top
#pragma once

#include <QString>
#include <QTextBrowser>

namespace kiv_app {

class MarkdownPreview : public QTextBrowser {
  Q_OBJECT

 public:
  explicit MarkdownPreview(QWidget* parent = nullptr);

  // Shows `markdown` (GitHub dialect) and scrolls to its top.
  void render_markdown(const QString& markdown);
};

}  // namespace kiv_app
