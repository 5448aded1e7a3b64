// The web-preview host over fixture web plug-ins (fixtures/*Fixture.cpp)
// copied into a temporary folder per case, and the plain Markdown preview.
#include "AppTest.h"

#include "app/plugins/MarkdownPreview.h"
#include "app/plugins/WebPreviewHost.h"
#include "fixtures/WebFixtures.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace kiv_app;

namespace {

// QStringLiteral accepts only a string literal, so the build has to define the macro with its
// quotes.
const QString kWebFixtures = QStringLiteral(KIV_TEST_WEB_PLUGIN_DIR);

// Copies the fixture plug-ins `names` into `dir` as "<name>.so".
void place(const QTemporaryDir& dir, const QStringList& names) {
  for (const QString& name : names) {
    const QString file = name + QStringLiteral(".so");
    // A failed copy marks the running test as failed but returns only from this helper.
    QVERIFY2(QFile::copy(kWebFixtures + QLatin1Char('/') + file, dir.filePath(file)), qPrintable(file));
  }
}

// Keeps the order of host.metadata(), so that comparing the list also checks the order of loading.
QStringList metadata_ids(const WebPreviewHost& host) {
  QStringList ids;
  for (const QJsonObject& metadata : host.metadata()) ids.append(metadata.value(QStringLiteral("id")).toString());
  return ids;
}

// The preview a provider makes is a view of the renderer it was handed.
bool has_the_renderer(QWidget* preview) {
  // A null preview gives false instead of a crash, so callers can pass the provider's result
  // straight in.
  return preview && preview->objectName() == QLatin1String(kFixtureViewName);
}

// The whole line with its newline, compared for equality, so a further warning would fail the test
// too. The folder must be spelled as it was passed to load.
QString missing_line(const QString& name, const QTemporaryDir& dir, const QString& consequence) {
  return QStringLiteral("[WARN][WebPreviewHost] Missing %1 in %2 \u2014 %3\n").arg(name, dir.path(), consequence);
}

// What warn_missing writes while `run` runs.
QString standard_error_of(const std::function<void()>& run) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("stderr"));
  // Text still buffered from before would otherwise end up in the capture file.
  std::fflush(stderr);
  // freopen closes the old descriptor, so this duplicate is the only way back to the real stream.
  const int saved = dup(fileno(stderr));
  FILE* capture = std::freopen(qPrintable(path), "w", stderr);
  // A QVERIFY that fails inside run leaves just the lambda, so the stream is still restored below.
  run();
  // Has to come before dup2, or buffered warnings would go to the restored stream and be missing
  // from the file.
  std::fflush(capture);
  dup2(saved, fileno(stderr));
  close(saved);
  // Read while dir still exists, as its destructor deletes the file.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class WebPreviewHostTest : public QObject {
  Q_OBJECT

 private slots:
  void loadsRendererThenProviders() {
    QTemporaryDir dir;
    place(dir, {QStringLiteral("sheetview"), QStringLiteral("chartnotes"), QStringLiteral("pageglance")});
    WebPreviewHost host;
    const QString warnings = standard_error_of([&] { QVERIFY(host.load(dir.path())); });
    QCOMPARE(warnings, QString());
    // The renderer comes first because the providers are handed it to build their previews.
    QCOMPARE(metadata_ids(host),
             (QStringList{QStringLiteral("test.renderer"), QStringLiteral("test.markdown"), QStringLiteral("test.html")}));
    QCOMPARE(host.metadata().at(1).value(QStringLiteral("name")).toString(), QStringLiteral("Fixture Markdown"));
    QWidget parent;
    QVERIFY(has_the_renderer(host.markdown_provider()->create_preview(&parent)));
    QVERIFY(has_the_renderer(host.html_provider()->create_preview(&parent)));

    // Loaded once: a second call, even from an empty folder, changes nothing.
    QTemporaryDir empty;
    // True although the folder holds no plug-ins: the answer comes from the first load.
    QVERIFY(host.load(empty.path()));
    QCOMPARE(host.metadata().size(), 3);
  }

  void withoutRendererNothingLoads() {
    QTemporaryDir dir;
    place(dir, {QStringLiteral("chartnotes"), QStringLiteral("pageglance")});
    WebPreviewHost host;
    // Both providers are in the folder, yet without the renderer they are not loaded, and the one
    // warning names just the renderer.
    const QString warnings = standard_error_of([&] { QVERIFY(!host.load(dir.path())); });
    QCOMPARE(warnings, missing_line(QStringLiteral("sheetview"), dir,
                                    QStringLiteral("Markdown preview falls back to plain text, HTML preview is off")));
    QVERIFY(host.metadata().isEmpty());
    QVERIFY(!host.markdown_provider() && !host.html_provider());
  }

  void missingHtmlProviderIsReported() {
    QTemporaryDir dir;
    place(dir, {QStringLiteral("sheetview"), QStringLiteral("chartnotes")});
    WebPreviewHost host;
    // A missing provider costs only its own preview; load succeeds as long as the renderer is
    // there.
    const QString warnings = standard_error_of([&] { QVERIFY(host.load(dir.path())); });
    QCOMPARE(warnings, missing_line(QStringLiteral("pageglance"), dir, QStringLiteral("HTML preview is off")));
    QCOMPARE(metadata_ids(host), (QStringList{QStringLiteral("test.renderer"), QStringLiteral("test.markdown")}));
    QVERIFY(host.markdown_provider() && !host.html_provider());
  }

  // The first existing suffix is the only one tried: a broken ".dll" hides
  // a good ".so", and a plug-in of the wrong interface counts as missing.
  void firstExistingFileIsTheOnlyOneTried() {
    QTemporaryDir dir;
    place(dir, {QStringLiteral("sheetview"), QStringLiteral("chartnotes")});
    // Lies beside the good sheetview.so, so load would succeed if it went on to the next suffix.
    QFile broken(dir.filePath(QStringLiteral("sheetview.dll")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    WebPreviewHost host;
    standard_error_of([&] { QVERIFY(!host.load(dir.path())); });
    QVERIFY(host.metadata().isEmpty());

    QTemporaryDir swapped;
    // A genuine library under the renderer's file name: it can be opened, but it offers a
    // provider's interface.
    QVERIFY(QFile::copy(kWebFixtures + QStringLiteral("/chartnotes.so"), swapped.filePath(QStringLiteral("sheetview.so"))));
    WebPreviewHost wrong;
    standard_error_of([&] { QVERIFY(!wrong.load(swapped.path())); });
    QVERIFY(wrong.metadata().isEmpty());
  }

  void plainPreviewShowsTheTop() {
    MarkdownPreview preview;
    preview.resize(300, 200);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QString text = QStringLiteral("# Title\n\n");
    // Enough paragraphs to overflow a view 200 pixels high; without a scroll range the check for
    // the top would mean nothing.
    for (int i = 0; i < 300; ++i) text += QStringLiteral("Paragraph %1 with **bold** text.\n\n").arg(i);
    preview.render_markdown(text);
    QScrollBar* bar = preview.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Moves away from the top first, so that the 0 below has to come from the second render.
    bar->setValue(bar->maximum());
    preview.render_markdown(text + QStringLiteral("More.\n"));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(preview.textCursor().position(), 0);
    QVERIFY(preview.isReadOnly() && preview.openExternalLinks());
    // The "# " is gone, so the text was parsed as Markdown and not shown as typed.
    QVERIFY(preview.toPlainText().startsWith(QStringLiteral("Title")));
  }
};

KIV_APP_TEST_MAIN(WebPreviewHostTest)
#include "WebPreviewHostTest.moc"
