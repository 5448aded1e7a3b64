// Shared pieces of the tests of the built chartnotes plug-in, loaded as the
// web-preview host loads it: sheetview.so first (made before the
// application object, so its URL schemes count), then chartnotes.so, which
// is given the renderer. Pages are read with scripts run in the inner web
// view's page.
//
//   class BlockEditorTest : public QObject { Q_OBJECT private slots: ... };
//   SHEETVIEW_PLUGIN_TEST_MAIN(BlockEditorTest)
//   #include "BlockEditorTest.moc"
#pragma once

#include "PluginTestSupport.h"

#include "plugins/webapi/IMarkdownPreviewProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace chartnotes_test {

using sheetview_plugin_test::evaluate;
using sheetview_plugin_test::kEngineTimeoutMs;
using sheetview_plugin_test::renderer;

inline QPluginLoader& loader() {
  static QPluginLoader plugin(QStringLiteral(CHARTNOTES_PLUGIN_FILE));
  return plugin;
}

// The plug-in's provider; null (with the reason on standard error) when the
// plug-in does not load.
inline IMarkdownPreviewProvider* provider() {
  auto* interface = qobject_cast<IMarkdownPreviewProvider*>(loader().instance());
  if (!interface) qCritical("chartnotes.so: %s", qPrintable(loader().errorString()));
  return interface;
}

// The folder the plug-in takes its page files from: beside the plug-in
// folder's parent, in Resources/webplugins/assets.
inline QString asset_folder() {
  return QDir::cleanPath(QFileInfo(loader().fileName()).absolutePath() +
                         QStringLiteral("/../../Resources/webplugins/assets"));
}

// A renderer that hands every call on to the real one and records what the
// provider asked of it; with `folder` set, pages take their files from there
// instead of the folder the provider names.
struct RecordingRenderer : ISheetviewer {
  struct Load {
    QString html;
    QUrl base;
  };
  QList<Load> loads;
  QList<Load> exports;
  QList<std::function<void(const QString&)>> handlers;
  QString folder;

  QUrl served(const QUrl& base) const {
    return folder.isEmpty() ? base : QUrl::fromLocalFile(folder + QLatin1Char('/'));
  }

  QWidget* create_view(QWidget* parent) override { return renderer()->create_view(parent); }
  void load_html(QWidget* view, const QString& html, const QUrl& base) override {
    loads.append({html, base});
    renderer()->load_html(view, html, served(base));
  }
  bool supports_pdf_export() const override { return renderer()->supports_pdf_export(); }
  void export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done) override {
    renderer()->export_pdf(view, path, std::move(done));
  }
  void render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base, const QString& path,
                             std::function<void(bool)> done) override {
    exports.append({html, base});
    renderer()->render_and_export_pdf(view, html, served(base), path, std::move(done));
  }
  void set_message_handler(QWidget* view, std::function<void(const QString&)> handler) override {
    handlers.append(handler);
    renderer()->set_message_handler(view, std::move(handler));
  }
  bool load_document(QWidget* view, const WebDocument& doc) override { return renderer()->load_document(view, doc); }
};

// One edit event as a comparable value.
struct Event {
  int kind;
  int line_start;
  int line_end;
  QString text;
  bool operator==(const Event&) const = default;
};

inline Event begin_event() { return {PreviewEditEvent::Begin, 0, 0, QString()}; }
inline Event end_event() { return {PreviewEditEvent::End, 0, 0, QString()}; }
inline Event edit_event(int line_start, int line_end, const QString& text) {
  return {PreviewEditEvent::Edit, line_start, line_end, text};
}

// A window holding one preview of the provider, recording its edit events.
// Shown by show(), not when made.
struct PreviewHost {
  QWidget window;
  QWidget* view;
  QList<Event> events;

  PreviewHost() : view(provider()->create_preview(&window)) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(800, 600);
    provider()->set_edit_handler(view, [this](const PreviewEditEvent& event) {
      events.append({event.kind, event.line_start, event.line_end, event.text});
    });
  }

  void show() {
    window.show();
    window.activateWindow();
  }

  // Renders markdown in the preview and waits until its page has loaded
  // whole; true when it got there. Each call needs a text of its own.
  bool render(const QString& markdown, int font_size_pt = 12) {
    provider()->render_markdown(view, markdown, font_size_pt);
    if (!window.isVisible()) show();
    return QTest::qWaitFor(
        [&] {
          return evaluate(view, QStringLiteral("document.readyState === 'complete' && typeof raw === 'string' && raw"))
                     .toString() == markdown;
        },
        kEngineTimeoutMs);
  }

  QVariant run(const QString& script) { return evaluate(view, script); }

  // Waits until the events are `expected`; true when they got there.
  bool waitForEvents(const QList<Event>& expected) {
    return QTest::qWaitFor([&] { return events.size() >= expected.size(); }, kEngineTimeoutMs) &&
           events == expected;
  }
};

}  // namespace chartnotes_test

namespace QTest {

template <>
inline char* toString(const chartnotes_test::Event& event) {
  return qstrdup(QStringLiteral("{%1, %2, %3, \"%4\"}")
                     .arg(event.kind)
                     .arg(event.line_start)
                     .arg(event.line_end)
                     .arg(event.text)
                     .toUtf8()
                     .constData());
}

}  // namespace QTest
