// The built sheetview.so as the web-preview host meets it: its metadata and
// interface, its exported functions, the null view, and when its views load
// what they are given.
#include "PluginTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineUrlScheme>

using sheetview_plugin_test::evaluate;
using sheetview_plugin_test::Host;
using sheetview_plugin_test::renderer;

namespace {

constexpr int kTimeout = sheetview_test::kEngineTimeoutMs;

// A page that takes its colour from the style sheet of its asset folder.
QString styled_page(const QString& title) {
  // The href is relative, so it resolves against the base URL handed over with the HTML. The title
  // therefore tells which page is shown, and the body colour tells which folder it was given.
  return QStringLiteral("<!doctype html><html><head><title>%1</title>"
                        "<link rel=\"stylesheet\" href=\"style.css\"></head><body>text</body></html>")
      .arg(title);
}

const QString kBodyColour = QStringLiteral("getComputedStyle(document.body).color");

// Starts loading url as a style sheet; outcome_script later says "load" or "error".
QString probe_script(const QString& url) {
  // Loading ends after this script has returned, so the result is left in window.outcome for a
  // later evaluate. Nothing clears an earlier outcome: a second probe in the same page would first
  // read the answer of the one before it.
  return QStringLiteral("(() => { const link = document.createElement('link'); link.rel = 'stylesheet';"
                        " link.href = '%1'; link.onload = () => { window.outcome = 'load'; };"
                        " link.onerror = () => { window.outcome = 'error'; }; document.head.appendChild(link); })()")
      .arg(url);
}
// The fallback turns a variable that is not set yet into an empty string, so a polling comparison
// simply goes on until the link has loaded or failed.
const QString kOutcome = QStringLiteral("window.outcome || ''");

// The plug-in's own copy of a function, found by its C++ name.
template <typename Function>
Function* exported(const char* mangled_name) {
  // The temporary QLibrary does not unload the plug-in when it goes, so the address stays valid.
  // An unknown name gives null, which callers check before a call. The cast is unchecked: Function
  // has to match the real signature.
  return reinterpret_cast<Function*>(QLibrary(QStringLiteral(SHEETVIEW_PLUGIN_FILE)).resolve(mangled_name));
}

}  // namespace

// The tests run in the order of their declaration, in one process and on one sandbox folder. Those
// that load pages each make their own Host, so no page carries over, and they use different folder
// names so that no style sheet is overwritten by another test.
class SheetviewerPluginTest : public QObject {
  Q_OBJECT

  QTemporaryDir sandbox_;

  // A folder of the sandbox whose style sheet colours the body.
  QString assetFolder(const QString& name, const QString& colour) {
    // The colour is later compared as text with what getComputedStyle returns, so callers write it
    // in that form, such as "rgb(255, 0, 0)". The result of the write is not checked here; a
    // missing style sheet shows up as a wrong colour.
    const QString folder = sandbox_.filePath(name);
    QDir().mkpath(folder);
    sheetview_test::write_file(folder + QStringLiteral("/style.css"),
                                      QStringLiteral("body { color: %1; }").arg(colour).toUtf8());
    return folder;
  }

 private slots:
  void initTestCase() { QVERIFY(sandbox_.isValid()); }

  void describesItselfToTheHost() {
    // QPluginLoader reads the metadata from the file itself, without needing an instance. The
    // renderer is asked for only at the end, so a wrong file name or IID is reported before
    // anything depends on the object.
    QPluginLoader& loader = sheetview_plugin_test::loader();
    const QFileInfo file(loader.fileName());
    QCOMPARE(file.fileName(), QStringLiteral("sheetview.so"));
    QCOMPARE(file.dir().dirName(), QStringLiteral("webplugins"));
    const QJsonObject metadata = loader.metaData();
    QCOMPARE(metadata.value(QStringLiteral("IID")).toString(), QStringLiteral("org.kiv.ISheetviewer/1.2"));
    QCOMPARE(metadata.value(QStringLiteral("className")).toString(), QStringLiteral("SheetviewerPlugin"));
    const QJsonObject expected = QJsonDocument::fromJson(
                                     R"({"id": "org.kiv.sheetview", "name": "WebView Renderer", "version": "1.0.0"})")
                                     .object();
    // Whole objects are compared, so an additional key fails as much as a missing or changed one.
    QCOMPARE(metadata.value(QStringLiteral("MetaData")).toObject(), expected);
    QVERIFY(renderer());
    QVERIFY(renderer()->supports_pdf_export());
  }

  // This program has no code of the plug-in, so only making it could have.
  void registersItsSchemesWhenMade() {
    for (const char* name : {"kiv-asset", "kiv-doc"}) {
      // An unregistered name gives a scheme with an empty name, so comparing the name is what
      // proves the registration; the flag is checked after it.
      const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(name);
      QCOMPARE(scheme.name(), QByteArray(name));
      QVERIFY(scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme));
    }
  }

  void exportsItsFunctionsByName() {
    // The void() type only serves to get an address; nothing is called through it. A mangled name
    // includes the parameter types, so a changed parameter list breaks the lookup even when the
    // function keeps its name.
    for (const char* name : {"_ZN9sheetview7backend11create_viewEP7QWidget", "_ZN9sheetview14doc_navigationERK4QUrlS2_bPb"})
      QVERIFY2(exported<void()>(name), name);
  }

  void userDataFolderIsMadeInTheLocalDataLocation() {
    using Folder = QString();
    // The mangled name of an ordinary function leaves out its return type, so the lookup would
    // still succeed if that changed. This alias has to be kept in step by hand.
    Folder* user_data_folder = exported<Folder>("_ZN9sheetview16user_data_folderEv");
    QVERIFY(user_data_folder);
    const QString folder = user_data_folder();
    QCOMPARE(folder, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/webview2"));
    QVERIFY(QFileInfo(folder).isDir());

    // A file where the data location should be.
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    // No directory can be made below a regular file, so pointing the data location at one makes
    // creating the folder fail. The function answers that with an empty string.
    const QString blocker = sandbox_.filePath(QStringLiteral("blocker"));
    QVERIFY(sheetview_test::write_file(blocker, "file"));
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    const QString blocked = user_data_folder();
    // The variable is put back before the comparison, because a failing QCOMPARE leaves the
    // function at once and the later tests would run with the blocked location.
    qputenv("XDG_DATA_HOME", data_home);
    QCOMPARE(blocked, QString());
  }

  void nullViewDoesNothing() {
    ISheetviewer* web = renderer();
    web->load_html(nullptr, QStringLiteral("<p>x</p>"), QUrl());
    web->set_message_handler(nullptr, [](const QString&) {});
    QVERIFY(!web->load_document(nullptr, WebDocument()));
    QList<bool> results;
    web->export_pdf(nullptr, sandbox_.filePath(QStringLiteral("a.pdf")), [&](bool ok) { results.append(ok); });
    web->render_and_export_pdf(nullptr, QStringLiteral("<p>x</p>"), QUrl(), sandbox_.filePath(QStringLiteral("b.pdf")),
                               [&](bool ok) { results.append(ok); });
    // Nothing waits for the callbacks, so both have to run with false before their calls return.
    // The last call shows that an empty callback is accepted as well.
    QCOMPARE(results, (QList<bool>{false, false}));
    web->export_pdf(nullptr, sandbox_.filePath(QStringLiteral("c.pdf")), nullptr);
  }

  // The last non-empty HTML given before the first show loads then, with the
  // folder given with it.
  void loadsAtTheFirstShow() {
    Host host;
    const QString first = assetFolder(QStringLiteral("first"), QStringLiteral("rgb(255, 0, 0)"));
    const QString second = assetFolder(QStringLiteral("second"), QStringLiteral("rgb(0, 0, 255)"));
    renderer()->load_html(host.view, styled_page(QStringLiteral("first")), QUrl::fromLocalFile(first + '/'));
    renderer()->load_html(host.view, styled_page(QStringLiteral("second")), QUrl::fromLocalFile(second + '/'));
    // Empty HTML must change neither the waiting page nor its folder. If its folder were taken
    // over, the second page would turn red instead of blue.
    renderer()->load_html(host.view, QString(), QUrl::fromLocalFile(first + '/'));
    // No inner web view exists until the host is shown; the calls above only leave something to
    // load.
    QCOMPARE(sheetview_plugin_test::inner(host.view), nullptr);
    host.show();
    QTRY_COMPARE_WITH_TIMEOUT(sheetview_plugin_test::title(host.view), QStringLiteral("second"), kTimeout);
    // The style sheet arrives separately from the title, so the colour is polled too instead of
    // being read once.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(host.view, kBodyColour).toString(), QStringLiteral("rgb(0, 0, 255)"), kTimeout);
  }

  void emptyHtmlKeepsThePageAndItsFolder() {
    Host host;
    const QString shown = assetFolder(QStringLiteral("shown"), QStringLiteral("rgb(0, 128, 0)"));
    QVERIFY(host.showHtml(styled_page(QStringLiteral("shown")), shown, QStringLiteral("shown")));
    // The marker lives in the page's window object, so any reload or replacement of the page would
    // lose it.
    evaluate(host.view, QStringLiteral("window.marker = 'still here'"));
    // The folder "elsewhere" is never made. Had the empty HTML moved the page's folder there,
    // style.css would not be found and the probe would end in "error".
    renderer()->load_html(host.view, QString(), QUrl::fromLocalFile(sandbox_.filePath(QStringLiteral("elsewhere/"))));
    evaluate(host.view, probe_script(QStringLiteral("style.css")));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(host.view, kOutcome).toString(), QStringLiteral("load"), kTimeout);
    QCOMPARE(evaluate(host.view, QStringLiteral("window.marker")).toString(), QStringLiteral("still here"));
  }

  void showsALargePageWhole() {
    Host host;
    // Three million characters exceed the 2 MB that Qt's own setHtml can display, so the page has
    // to reach the engine another way.
    const QString filler(3 * 1000 * 1000, QLatin1Char('x'));
    QVERIFY(host.showHtml(QStringLiteral("<!doctype html><html><head><title>large</title></head><body><p>%1</p>"
                                         "</body></html>")
                              .arg(filler),
                          sandbox_.path(), QStringLiteral("large"), sheetview_test::kLargePageTimeoutMs));
    // The body holds nothing but the paragraph, without white space around it, so its text length
    // is exactly that of the filler: 3000000.
    QCOMPARE(evaluate(host.view, QStringLiteral("document.body.textContent.length")).toInt(), filler.size());
  }

  // HTML and a document given before the first show: the document is what
  // the view shows, and later HTML never replaces it while the document's
  // clock runs on.
  void servedDocumentOutlastsHtml() {
    Host host;
    WebDocument document;
    document.html = "<!doctype html><html><head><title>document</title></head><body><script>"
                    "let tick = 0; setInterval(() => { document.title = 'tick ' + (++tick); }, 20);"
                    "</script></body></html>";
    document.root = sandbox_.path();
    document.entry = QStringLiteral("index.html");
    // The inline script needs both this policy and allow_scripts; the title counts up only when it
    // runs.
    document.csp = "default-src 'none'; script-src 'unsafe-inline'";
    document.allow_scripts = true;
    renderer()->load_html(host.view, styled_page(QStringLiteral("html")), QUrl::fromLocalFile(sandbox_.path() + '/'));
    QVERIFY(renderer()->load_document(host.view, document));
    host.show();
    // A title without a number gives 0: "tick 7" reads as 7, while "document", "html" and "later"
    // all read as 0. A positive value therefore proves that the document's script is running.
    const auto ticks = [&] { return sheetview_plugin_test::title(host.view).remove(QStringLiteral("tick ")).toInt(); };
    QTRY_VERIFY_WITH_TIMEOUT(ticks() > 0, kTimeout);
    QCOMPARE(sheetview_plugin_test::inner(host.view)->url(), QUrl(QStringLiteral("kiv-doc://doc/index.html")));

    renderer()->load_html(host.view, styled_page(QStringLiteral("later")), QUrl::fromLocalFile(sandbox_.path() + '/'));
    const int then = ticks();
    // Ten more ticks of 20 ms give the later HTML some 200 ms to take effect. From 7, say, the
    // count has to reach 17, which a page titled "later" never does.
    QTRY_VERIFY_WITH_TIMEOUT(ticks() >= then + 10, kTimeout);
    QCOMPARE(sheetview_plugin_test::inner(host.view)->url(), QUrl(QStringLiteral("kiv-doc://doc/index.html")));
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(SheetviewerPluginTest)
#include "SheetviewerPluginTest.moc"
