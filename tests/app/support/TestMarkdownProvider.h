// A Markdown preview provider for tests, made in the test program and given
// to a WebPreviewHost with install_providers: each preview is a real
// QWebEngineView showing the Markdown as HTML. It counts renders, lets the
// test send the page's edit events, and exports with
// QWebEnginePage::printToPdf.
//
//   TestMarkdownProvider provider;
//   host.install_providers(&provider, nullptr);
//   ... provider.send(PreviewEditEvent::Begin); QCOMPARE(provider.renders, 1);
//
// Needs Qt WebEngine Widgets and a program main that shares OpenGL contexts.
#pragma once

#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <utility>

#include "plugins/webapi/IMarkdownPreviewProvider.h"

class TestMarkdownProvider : public IMarkdownPreviewProvider {
 public:
  // How export_pdf ends.
  enum class Export {
    Print,     // prints the view's page to the file
    Fail,      // reports failure on the next turn
    Detached,  // reports success on the next turn without touching the view
    Never,     // never reports: a hung export
  };

  bool pdf_support = true;
  Export export_mode = Export::Print;
  int renders = 0;
  QString last_markdown;
  int last_font_size = 0;
  QPointer<QWebEngineView> view;

  void set_web_renderer(ISheetviewer*) override {}

  QWidget* create_preview(QWidget* parent) override {
    view = new QWebEngineView(parent);
    return view;
  }

  void render_markdown(QWidget* target, const QString& markdown, int font_size_pt) override {
    ++renders;
    last_markdown = markdown;
    last_font_size = font_size_pt;
    static_cast<QWebEngineView*>(target)->setHtml(html_of(markdown));
  }

  bool supports_pdf_export() const override { return pdf_support; }

  void export_pdf(QWidget* target, const QString& markdown, const QString& path, int,
                  std::function<void(bool)> done) override {
    if (export_mode == Export::Never) return;
    if (export_mode != Export::Print) {
      const bool ok = export_mode == Export::Detached;
      QTimer::singleShot(0, [ok, done = std::move(done)] { done(ok); });
      return;
    }
    QWebEnginePage* page = static_cast<QWebEngineView*>(target)->page();
    // Printed once the Markdown is laid out.
    auto loaded = std::make_shared<QMetaObject::Connection>();
    *loaded = QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, path, loaded](bool) {
      QObject::disconnect(*loaded);
      page->printToPdf(path);
    });
    auto printed = std::make_shared<QMetaObject::Connection>();
    *printed = QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, page,
                                [printed, done = std::move(done)](const QString&, bool ok) {
                                  QObject::disconnect(*printed);
                                  done(ok);
                                });
    page->setHtml(html_of(markdown));
  }

  void set_edit_handler(QWidget*, std::function<void(const PreviewEditEvent&)> handler) override {
    edit_handler = std::move(handler);
  }

  // What the page would report: its block editor opened or closed, or an
  // edit of lines [first_line, end_line).
  void send(PreviewEditEvent::Kind kind) const {
    PreviewEditEvent event;
    event.kind = kind;
    edit_handler(event);
  }
  void send_edit(int first_line, int end_line, const QString& text) const {
    edit_handler({PreviewEditEvent::Edit, first_line, end_line, text});
  }

 private:
  static QString html_of(const QString& markdown) {
    QTextDocument document;
    document.setMarkdown(markdown);
    return document.toHtml();
  }

  std::function<void(const PreviewEditEvent&)> edit_handler;
};
