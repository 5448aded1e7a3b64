/*
 * Runs the checks one after another on the GUI thread and collects their results in a list that
 * run() shares with its watchdog. A failed check does not stop the ones after it. The open checks
 * depend on window state, since each reads the current tab right after opening its file. The
 * watchdog is a timer of the same thread, so it fires from an event loop that runs during a check,
 * such as the one check_render waits in.
 */
#include "app/selftest/SelfTestRunner.h"

#include "app/editor/EditorWidget.h"
#include "app/io/AtomicFile.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/DocumentTab.h"
#include "app/viewers/CsvTableWidget.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/plugins/WebPreviewHost.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/plugins/PluginManager.h"
#include "plugins/webapi/IMarkdownPreviewProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kiv_app {

using self_test::Check;

namespace {

// unpack_samples copies these from ":/selftest/", and run() opens them by the same literal names,
// so a renamed sample has to change in the resources, here and in run().
constexpr const char* kSamples[] = {"sample.md", "sample.csv", "cp1251.txt", "sample.pdf"};

// A heading and a Mermaid graph in a tilde fence: the page has to run the
// diagram script before it prints.
constexpr char kRenderMarkdown[] = "# Self-test\n\n~~~mermaid\ngraph TD\n  A --> B\n~~~\n";
constexpr int kRenderFontPt = 11;

Check ok(const QString& name, const QString& detail = {}) { return {name, Check::Status::Ok, detail}; }
Check fail(const QString& name, const QString& detail) { return {name, Check::Status::Fail, detail}; }

// Empty parts are dropped, so "a;b;" gives two names. An empty list gives none, and the check
// built on it then passes.
QStringList split_names(const char* list) {
  return QString::fromLatin1(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool write_report(const QString& path, const QJsonObject& report) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return false;
  return write_file_atomically(info.absoluteFilePath(), QJsonDocument(report).toJson(QJsonDocument::Indented));
}

QJsonObject report_of(const QList<Check>& checks) {
  return self_test::make_report(QCoreApplication::applicationVersion(), checks);
}

// Copies the samples out of the resources into `folder`, writable by the
// owner (resource copies arrive read-only, and a tab may want to save).
bool unpack_samples(const QString& folder) {
  for (const char* sample : kSamples) {
    const QString target = folder + QLatin1Char('/') + QLatin1StringView(sample);
    // QFile::copy does not overwrite, so a target that already exists fails the unpacking; run()
    // passes a fresh folder.
    if (!QFile::copy(QStringLiteral(":/selftest/") + QLatin1StringView(sample), target)) return false;
    if (!QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner)) return false;
  }
  return true;
}

}  // namespace

Check SelfTestRunner::check_native_plugins() {
  const QString name = QStringLiteral("native-plugins");
  const QStringList expected = split_names(self_test::kExpectedPlugins);
  QStringList loaded;
  for (const editor::LoadedPlugin& plugin : MainWindow::plugin_manager().plugins())
    loaded.append(QFile::decodeName(plugin.path.c_str()));
  const QStringList missing = self_test::missing_plugins(expected, loaded);
  // The number is that of the expected names, not of the libraries: with 5 expected and 7 loaded
  // the detail says "5 loaded".
  if (missing.isEmpty()) return ok(name, QStringLiteral("%1 loaded").arg(expected.size()));
  return fail(name, QStringLiteral("not loaded: ") + missing.join(QStringLiteral(", ")));
}

Check SelfTestRunner::check_web_plugins(const MainWindow& window) {
  QStringList ids;
  // Without a web host the id list stays empty, and every required plug-in is reported as not
  // loaded. Ids are compared case-sensitively, unlike the native library names.
  if (const WebPreviewHost* host = window.web_host())
    for (const QJsonObject& metadata : host->metadata()) ids.append(metadata.value(QStringLiteral("id")).toString());
  QStringList missing;
  for (const QString& id : split_names(self_test::kRequiredWebPlugins))
    if (!ids.contains(id)) missing.append(id);
  const QString name = QStringLiteral("web-plugins");
  if (missing.isEmpty()) return ok(name);
  return fail(name, QStringLiteral("not loaded: ") + missing.join(QStringLiteral(", ")));
}

template <class Tab>
Check SelfTestRunner::check_open_as(MainWindow& window, const QString& name, const QString& path) {
  window.open_path(path);
  DocumentTab* tab = window.current_tab();
  // When opening fails, the tab of an earlier sample may still be current; comparing the paths
  // keeps it from passing as this one.
  if (tab == nullptr || tab->path_empty() || !same_file(to_qstring(tab->current_path()), path))
    return fail(name, QStringLiteral("file did not open"));
  // The cast also accepts a class derived from Tab. Tab needs Q_OBJECT, both for the cast and for
  // the class name in the message.
  if (qobject_cast<Tab*>(tab) != nullptr) return ok(name);
  return fail(name, QStringLiteral("opened as %1, expected %2")
                        .arg(QLatin1StringView(tab->metaObject()->className()),
                             QLatin1StringView(Tab::staticMetaObject.className())));
}

Check SelfTestRunner::check_cp1251(MainWindow& window, const QString& path) {
  Check opened = check_open_as<EditorWidget>(window, QStringLiteral("open-cp1251"), path);
  if (opened.status != Check::Status::Ok) return opened;
  // The static_cast relies on the Ok result above, which means that the current tab is an
  // EditorWidget. Nothing may switch tabs between the two.
  const editor::encoding::TextEncoding encoding = static_cast<EditorWidget*>(window.current_tab())->current_encoding();
  const QString id = QString::fromLatin1(editor::encoding::to_id(encoding));
  if (encoding == editor::encoding::TextEncoding::Windows1251) return ok(opened.name, id);
  return fail(opened.name, QStringLiteral("decoded as ") + id);
}

Check SelfTestRunner::check_render(MainWindow& window, const QString& folder) {
  const QString name = QStringLiteral("webview-render");
  IMarkdownPreviewProvider* provider = window.web_host() ? window.web_host()->markdown_provider() : nullptr;
  if (provider == nullptr || !provider->supports_pdf_export()) return fail(name, QStringLiteral("no Markdown preview provider"));
  QWidget* view = provider->create_preview(&window);
  if (view == nullptr) return fail(name, QStringLiteral("create_preview returned null"));
  view->setGeometry(0, 0, 640, 480);
  view->show();

  const QString output = folder + QStringLiteral("/render.pdf");
  struct Outcome {
    bool done = false;
    Check check{QStringLiteral("webview-render"), Check::Status::Fail, QStringLiteral("no callback")};
  };
  // The callback owns a share of the outcome and a guarded pointer to the loop, so a call that
  // comes after this function has returned writes to live memory and skips the quit.
  auto outcome = std::make_shared<Outcome>();
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  provider->export_pdf(view, QString::fromLatin1(kRenderMarkdown), output, kRenderFontPt,
                       [outcome, waiting, output](bool success) {
                         outcome->done = true;
                         const qint64 size = QFileInfo(output).size();
                         // A reported success is not enough: the file must also have content, so
                         // success with 0 bytes fails as "empty PDF".
                         if (success && size > 0) {
                           outcome->check.status = Check::Status::Ok;
                           outcome->check.detail = QStringLiteral("%1 bytes").arg(size);
                         } else {
                           outcome->check.detail = success ? QStringLiteral("empty PDF") : QStringLiteral("export_pdf failed");
                         }
                         if (waiting) waiting->quit();
                       });
  // The callback may already have run inside export_pdf. A quit() before exec() has no effect, so
  // entering the loop then would wait for a call that never comes again.
  if (!outcome->done) loop.exec();
  return outcome->check;
}

int SelfTestRunner::run(MainWindow& window, const QString& report_path) {
  auto checks = std::make_shared<QList<Check>>();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [checks, report_path] {
    // This names the last check that finished, not the stuck one: a hang in "webview-render" reads
    // "after open-pdf".
    const QString after = checks->isEmpty() ? QString() : QStringLiteral(", after ") + checks->last().name;
    checks->append(fail(QStringLiteral("timeout"),
                        QStringLiteral("self-test did not finish in %1 s%2").arg(kWatchdogMs / 1000).arg(after)));
    write_report(report_path, report_of(*checks));
    // _Exit runs no destructors or exit handlers and need not flush streams, so pending log output
    // is written out first.
    std::fflush(stderr);
    // A check is stuck inside the window: nothing may run its clean-up.
    std::_Exit(1);
  });
  // Started before the first check, so the limit covers the whole run and not each check.
  watchdog.start(kWatchdogMs);

  checks->append(check_native_plugins());
  checks->append(check_web_plugins(window));

  QTemporaryDir samples(QDir::tempPath() + QStringLiteral("/kiv-self-test-samples-XXXXXX"));
  // If the samples cannot be unpacked, one failed "fixtures" entry stands in for the five checks
  // that need them. The folder is removed when run() returns.
  if (!samples.isValid() || !unpack_samples(samples.path())) {
    checks->append(fail(QStringLiteral("fixtures"), QStringLiteral("could not unpack :/selftest")));
  } else {
    const QString folder = samples.path();
    const auto sample = [&folder](const char* file) { return folder + QLatin1Char('/') + QLatin1StringView(file); };
    checks->append(check_open_as<EditorWidget>(window, QStringLiteral("open-md"), sample("sample.md")));
    checks->append(check_open_as<CsvTableWidget>(window, QStringLiteral("open-csv"), sample("sample.csv")));
    checks->append(check_cp1251(window, sample("cp1251.txt")));
    checks->append(check_open_as<PdfViewerWidget>(window, QStringLiteral("open-pdf"), sample("sample.pdf")));
    checks->append(check_render(window, folder));
  }

  watchdog.stop();
  const QJsonObject report = report_of(*checks);
  if (!write_report(report_path, report)) {
    std::fprintf(stderr, "[ERROR][self-test] cannot write %s\n", report_path.toLocal8Bit().constData());
    return 1;
  }
  // The exit status is read back from the report, so the two cannot disagree. A failed write
  // returns 1 even if every check passed.
  return report.value(QStringLiteral("ok")).toBool() ? 0 : 1;
}

}  // namespace kiv_app
