// Shared pieces of the tests of the built sheetview plug-in: the main
// function, which makes the plug-in (and so registers its URL schemes)
// before the application object exists, and a shown window that holds one
// of the renderer's views and records its page messages. Pages are read
// with scripts run in the inner web view's page.
//
//   class PageMessagesTest : public QObject { Q_OBJECT private slots: ... };
//   SHEETVIEW_PLUGIN_TEST_MAIN(PageMessagesTest)
//   #include "PageMessagesTest.moc"
#pragma once

#include "AppTestEnvironment.h"
#include "SheetviewTestCommon.h"

#include "plugins/webapi/ISheetviewer.h"

#include <QApplication>
#include <QPluginLoader>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

#define SHEETVIEW_PLUGIN_TEST_MAIN(TestClass)                         \
  int main(int argc, char** argv) {                                   \
    kiv_app_test::isolate_environment();                              \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);       \
    if (!sheetview_plugin_test::renderer()) return 1;                 \
    QApplication app(argc, argv);                                     \
    kiv_app_test::name_application();                                 \
    TestClass test;                                                   \
    QTEST_SET_MAIN_SOURCE_PATH                                        \
    return QTest::qExec(&test, argc, argv);                           \
  }

namespace sheetview_plugin_test {

using sheetview_test::kEngineTimeoutMs;

// The loader of the built plug-in; it stays loaded for the whole run.
inline QPluginLoader& loader() {
  static QPluginLoader plugin(QStringLiteral(SHEETVIEW_PLUGIN_FILE));
  return plugin;
}

// The plug-in's renderer, made on first use; null (with the reason on
// standard error) when the plug-in does not load.
inline ISheetviewer* renderer() {
  auto* interface = qobject_cast<ISheetviewer*>(loader().instance());
  if (!interface) qCritical("sheetview.so: %s", qPrintable(loader().errorString()));
  return interface;
}

// The web view inside one of the renderer's views; null before its first show.
inline QWebEngineView* inner(QWidget* view) { return view->findChild<QWebEngineView*>(); }

// The value of script run in the page's own world, once it is there.
inline QVariant evaluate(QWidget* view, const QString& script) {
  QWebEngineView* web = inner(view);
  if (!web) return QVariant();
  auto result = std::make_shared<std::optional<QVariant>>();
  web->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
  if (!QTest::qWaitFor([&] { return result->has_value(); }, kEngineTimeoutMs)) return QVariant();
  return result->value();
}

inline QString title(QWidget* view) {
  QWebEngineView* web = inner(view);
  return web ? web->page()->title() : QString();
}

// A window holding one view of the renderer that records every message its
// page passes on. Shown by show(), not when made.
struct Host {
  QWidget window;
  QWidget* view;
  QStringList messages;

  Host() : view(renderer()->create_view(&window)) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(800, 600);
    renderer()->set_message_handler(view, [this](const QString& json) { messages.append(json); });
  }

  void show() {
    window.show();
    window.activateWindow();
  }

  // Loads html with its assets in folder and waits until the page that has
  // the title it names has loaded whole; true when it got there.
  bool showHtml(const QString& html, const QString& folder, const QString& page_title,
                int timeout_ms = kEngineTimeoutMs) {
    renderer()->load_html(view, html, QUrl::fromLocalFile(folder + QLatin1Char('/')));
    if (!window.isVisible()) show();
    return QTest::qWaitFor([&] { return title(view) == page_title; }, timeout_ms) &&
           QTest::qWaitFor(
               [&] { return evaluate(view, QStringLiteral("document.readyState")).toString() == u"complete"; },
               timeout_ms);
  }

  // Waits until the page passed message on; true when it did.
  bool waitFor(const QString& message) {
    return QTest::qWaitFor([&] { return messages.contains(message); }, kEngineTimeoutMs);
  }
};

}  // namespace sheetview_plugin_test
