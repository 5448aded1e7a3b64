// Shared pieces of the sheetview tests: the main function, which registers
// the private schemes before the application object exists, and a real
// offscreen web view on a recording KivWebPage with every call of the
// outside opener recorded.
//
//   class SchemeEngineTest : public QObject { Q_OBJECT private slots: ... };
//   SHEETVIEW_TEST_MAIN(SchemeEngineTest)
//   #include "SchemeEngineTest.moc"
#pragma once

#include "AppTestEnvironment.h"
#include "SheetviewTestCommon.h"

#include "plugins/sheetview/KivWebPage.h"
#include "plugins/sheetview/NavigationPolicy.h"
#include "plugins/sheetview/SchemeHandlers.h"
#include "plugins/sheetview/ViewProfile.h"

#include <QApplication>
#include <QPoint>
#include <QSignalSpy>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

#define SHEETVIEW_TEST_MAIN(TestClass)                               \
  int main(int argc, char** argv) {                                  \
    kiv_app_test::isolate_environment();                             \
    sheetview::register_schemes();                                   \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);      \
    QApplication app(argc, argv);                                    \
    kiv_app_test::name_application();                                \
    TestClass test;                                                  \
    QTEST_SET_MAIN_SOURCE_PATH                                       \
    return QTest::qExec(&test, argc, argv);                          \
  }

namespace sheetview_test {

// One navigation the page was asked about, and its answer.
struct Decision {
  QUrl url;
  QWebEnginePage::NavigationType type;
  bool main_frame;
  bool allowed;
};

class RecordingPage : public sheetview::KivWebPage {
 public:
  using KivWebPage::KivWebPage;

  QList<Decision> decisions;
  int windows_requested = 0;

  // The answer on the last navigation to url, once the page was asked.
  const Decision* decisionFor(const QUrl& url) const {
    for (auto it = decisions.crbegin(); it != decisions.crend(); ++it) {
      if (it->url == url) return &*it;
    }
    return nullptr;
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    const bool allowed = KivWebPage::acceptNavigationRequest(url, type, isMainFrame);
    decisions.append({url, type, isMainFrame, allowed});
    return allowed;
  }

  QWebEnginePage* createWindow(WebWindowType type) override {
    ++windows_requested;
    return KivWebPage::createWindow(type);
  }
};

// A shown view on its own profile and page; members go in reverse order,
// the view before the page before the profile.
struct WebHarness {
  sheetview::ViewProfile engine;
  RecordingPage page{engine.profile()};
  QWebEngineView view;
  QList<QUrl> opened;

  WebHarness() {
    previous_opener_ = sheetview::set_url_opener([this](const QUrl& url) { opened.append(url); });
    view.setPage(&page);
    view.resize(800, 600);
    view.show();
  }
  ~WebHarness() { sheetview::set_url_opener(previous_opener_); }

  // Loads entry through the page's own path; true when it loaded.
  bool loadEntry(const QUrl& entry, int timeout_ms = kEngineTimeoutMs) {
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.loadEntry(entry);
    if (finished.isEmpty() && !finished.wait(timeout_ms)) return false;
    return finished.first().first().toBool();
  }

  // The value of script, run beside the page's own scripts (so also where
  // the page may run none), once it is there.
  QVariant evaluate(const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, kEngineTimeoutMs)) return QVariant();
    return result->value();
  }

  // The centre of the element with that id, in view coordinates.
  QPoint centreOf(const QString& id) {
    const QVariantList box =
        evaluate(QStringLiteral("(() => { const r = document.getElementById('%1').getBoundingClientRect();"
                                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                     .arg(id))
            .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint(-1, -1);
  }

  // A user's click on the element with that id.
  void click(const QString& id) {
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, centreOf(id));
  }

 private:
  sheetview::UrlOpener previous_opener_;
};

}  // namespace sheetview_test
