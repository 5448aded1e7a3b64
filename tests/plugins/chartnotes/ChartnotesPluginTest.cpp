// The built chartnotes.so as the web-preview host meets it: its metadata and
// interface, its exported page functions, what it does without a renderer,
// and the pages and asset folder it hands the renderer.
#include "ChartnotesTestSupport.h"

#include "plugins/webapi/PageMessages.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPalette>
#include <QTemporaryDir>

#include <string>
#include <string_view>

using chartnotes_test::Event;
using chartnotes_test::provider;
using chartnotes_test::RecordingRenderer;

namespace {

// The three openings exclude one another: a dark page has a bare body tag, a light page the class
// theme-light, and a page for export the class export.
const QString kDarkBody = QStringLiteral("</head>\n<body>\n");
const QString kLightBody = QStringLiteral("<style>:root{color-scheme:light}</style>\n</head>\n<body class=\"theme-light\">\n");
const QString kExportBody = QStringLiteral("</head>\n<body class=\"export\">\n");
const QString kSize12 = QStringLiteral("<style>body{font-size:12pt}</style>\n");
// The Markdown of the page test as its page embeds it.
const QString kEmbeddedTitle = QStringLiteral(R"("# Title\n\n```mermaid\ngraph TD\n```\n")");

// Gives the exact Mermaid call a page should contain. "dark" belongs to dark pages, "default" to
// light ones and to exports.
QString theme_call(const char* theme) {
  return QStringLiteral("mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: '%1' });")
      .arg(QLatin1String(theme));
}

// Makes the application's window colour a grey of the given lightness.
void set_window_lightness(int lightness) {
  // Only the window colour changes; the other roles are kept. The palette belongs to the whole
  // application, so the caller has to put the old one back.
  QPalette palette = QGuiApplication::palette();
  palette.setColor(QPalette::Window, QColor(lightness, lightness, lightness));
  QGuiApplication::setPalette(palette);
}

}  // namespace

// The provider is one object shared by all the tests, and it keeps the renderer it was given last.
// The tests call it as a host would and then look at what reached the recording renderer, which
// also passes the calls on to the real one.
class ChartnotesPluginTest : public QObject {
  Q_OBJECT

  QTemporaryDir sandbox_;
  RecordingRenderer recording_;

 private slots:
  void initTestCase() { QVERIFY(sandbox_.isValid()); }

  // Each test starts with empty records. The renderer is set again as well, because some tests
  // take it away and the provider would otherwise stay without one.
  void init() {
    recording_ = RecordingRenderer();
    provider()->set_web_renderer(&recording_);
  }

  void describesItselfToTheHost() {
    QPluginLoader& loader = chartnotes_test::loader();
    const QFileInfo file(loader.fileName());
    QCOMPARE(file.fileName(), QStringLiteral("chartnotes.so"));
    // The folder matters as much as the file name, since the page files are looked up relative to
    // it.
    QCOMPARE(file.dir().dirName(), QStringLiteral("webplugins"));
    const QJsonObject metadata = loader.metaData();
    QCOMPARE(metadata.value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.kiv.IMarkdownPreviewProvider/1.1"));
    QCOMPARE(metadata.value(QStringLiteral("className")).toString(), QStringLiteral("ChartnotesPlugin"));
    const QJsonObject expected =
        QJsonDocument::fromJson(
            R"({"id": "org.kiv.chartnotes", "name": "Markdown + Mermaid Preview", "version": "1.0.0"})")
            .object();
    // The whole object is compared, so an added key fails the test just as a changed one does.
    QCOMPARE(metadata.value(QStringLiteral("MetaData")).toObject(), expected);
    QVERIFY(provider());
  }

  void exportsItsPageFunctionsByName() {
    QLibrary library(loader_file());
    using Escape = std::string(std::string_view);
    using Build = std::string(std::string_view, bool, bool, int);
    // The function is looked up by its mangled name, which spells out the parameters but not the
    // return type. Nothing checks the cast, so the types above must match the plug-in's functions
    // exactly; a wrong one would be undefined behaviour.
    auto* escape = reinterpret_cast<Escape*>(
        library.resolve("_ZN10chartnotes11json_escapeB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"));
    auto* build = reinterpret_cast<Build*>(
        library.resolve("_ZN10chartnotes18build_preview_htmlB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEEbbi"));
    QVERIFY(escape);
    QVERIFY(build);
    // The slash is escaped so that a closing tag in the text cannot end the script element that
    // holds it. In JSON "\/" still reads as a plain slash.
    QCOMPARE(escape("</a>"), std::string(R"("<\/a>")"));
    // The first flag asks for the export form of the page, which shows in the class of its body.
    QVERIFY(build("x", true, false, 0).find("<body class=\"export\">") != std::string::npos);
  }

  void withoutRendererNothingIsMadeOrShown() {
    provider()->set_web_renderer(nullptr);
    QWidget parent;
    QCOMPARE(provider()->create_preview(&parent), nullptr);
    QVERIFY(!provider()->supports_pdf_export());
    QList<bool> results;
    // Even without a renderer the callback must be called, once, with false, and before export_pdf
    // returns, as the list is checked directly afterwards.
    provider()->export_pdf(&parent, QStringLiteral("# x"), sandbox_.filePath(QStringLiteral("a.pdf")), 12,
                           [&](bool ok) { results.append(ok); });
    QCOMPARE(results, QList<bool>{false});
    provider()->render_markdown(&parent, QStringLiteral("# x"), 12);
    // A missing callback must be accepted too.
    provider()->export_pdf(&parent, QStringLiteral("# x"), sandbox_.filePath(QStringLiteral("b.pdf")), 12, nullptr);
    // The recorder was detached above, so a load recorded here would mean that the provider still
    // used the old renderer.
    QCOMPARE(recording_.loads.size(), 0);
    QCOMPARE(QDir(sandbox_.path()).entryList(QDir::Files), QStringList());
  }

  void nullViewIsIgnored() {
    // The renderer is present in this test, so the null view alone is the reason for the refusals
    // below.
    QVERIFY(provider()->supports_pdf_export());
    QList<bool> results;
    provider()->export_pdf(nullptr, QStringLiteral("# x"), sandbox_.filePath(QStringLiteral("c.pdf")), 12,
                           [&](bool ok) { results.append(ok); });
    QCOMPARE(results, QList<bool>{false});
    provider()->render_markdown(nullptr, QStringLiteral("# x"), 12);
    provider()->set_edit_handler(nullptr, [](const PreviewEditEvent&) {});
    QCOMPARE(recording_.loads.size(), 0);
    QCOMPARE(recording_.exports.size(), 0);
    QCOMPARE(recording_.handlers.size(), 0);
  }

  // A handler given before the renderer is dropped for good; one given
  // with it turns the page's messages into events.
  void editHandlerNeedsTheRenderer() {
    QWidget parent;
    QWidget* view = provider()->create_preview(&parent);
    QList<Event> events;
    const auto record = [&](const PreviewEditEvent& event) {
      events.append({event.kind, event.line_start, event.line_end, event.text});
    };
    // With the renderer away, the handler has nowhere to go. Setting the renderer again must not
    // bring it back, so the count stays at 0.
    provider()->set_web_renderer(nullptr);
    provider()->set_edit_handler(view, record);
    provider()->set_web_renderer(&recording_);
    QCOMPARE(recording_.handlers.size(), 0);

    provider()->set_edit_handler(view, record);
    QCOMPARE(recording_.handlers.size(), 1);
    // The recorded handler is called directly, in place of a page sending the message.
    recording_.handlers[0](QLatin1String(page_messages::kEditBegin));
    recording_.handlers[0](QStringLiteral(R"({"t":"edit","ls":3,"le":5,"text":"new"})"));
    QCOMPARE(events, (QList<Event>{chartnotes_test::begin_event(), chartnotes_test::edit_event(3, 5, "new")}));
  }

  // A grey with three equal parts has that number as its lightness, so 127 and 128 stand on both
  // sides of the border between dark and light. The export row has a dark palette but expects the
  // light Mermaid theme, as paper does not follow the screen.
  void pagesFollowThePaletteAndTheFontSize_data() {
    QTest::addColumn<int>("lightness");
    QTest::addColumn<bool>("for_export");
    QTest::addColumn<int>("font_size");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("theme");
    QTest::newRow("lightness 127 is dark") << 127 << false << 12 << kDarkBody << theme_call("dark");
    QTest::newRow("lightness 128 is light") << 128 << false << 12 << kLightBody << theme_call("default");
    // A font size of 0 means that the page gets no size rule at all, rather than one of 0pt.
    QTest::newRow("black, no font size") << 0 << false << 0 << kDarkBody << theme_call("dark");
    QTest::newRow("export on a dark palette") << 20 << true << 12 << kExportBody << theme_call("default");
  }
  void pagesFollowThePaletteAndTheFontSize() {
    QFETCH(int, lightness);
    QFETCH(bool, for_export);
    QFETCH(int, font_size);
    QFETCH(QString, body);
    QFETCH(QString, theme);
    const QPalette original = QGuiApplication::palette();
    set_window_lightness(lightness);
    QWidget parent;
    QWidget* view = provider()->create_preview(&parent);
    const QString markdown = QStringLiteral("# Title\n\n```mermaid\ngraph TD\n```\n");
    if (for_export) {
      provider()->export_pdf(view, markdown, sandbox_.filePath(QStringLiteral("never.pdf")), font_size, nullptr);
    } else {
      provider()->render_markdown(view, markdown, font_size);
    }
    // The page text has been recorded by now, so the palette can go back. This has to happen
    // before the checks, because a failed check leaves the function at once and the changed
    // palette would reach later tests.
    QGuiApplication::setPalette(original);

    // An export and a preview are recorded in separate lists; just one page may have been made.
    const QList<RecordingRenderer::Load>& pages = for_export ? recording_.exports : recording_.loads;
    QCOMPARE(pages.size(), 1);
    const QString& html = pages[0].html;
    QVERIFY2(html.contains(body), qPrintable(html.left(600)));
    QVERIFY(html.contains(theme));
    QCOMPARE(html.contains(kSize12), font_size == 12);
    QVERIFY(!html.contains(QStringLiteral("font-size:0pt")));
    // The Markdown travels inside the page, not as rendered HTML.
    QVERIFY(html.contains(kEmbeddedTitle));
  }

  void pageFilesComeFromTheResourcesBesideThePluginFolder() {
    QWidget parent;
    QWidget* view = provider()->create_preview(&parent);
    provider()->render_markdown(view, QStringLiteral("text"), 12);
    provider()->export_pdf(view, QStringLiteral("text"), sandbox_.filePath(QStringLiteral("never.pdf")), 12, nullptr);
    const QString folder = chartnotes_test::asset_folder();
    QVERIFY(folder.endsWith(QStringLiteral("/bin/Resources/webplugins/assets")));
    // The slash at the end is needed: without it, relative names in the page would resolve against
    // the folder above.
    const QUrl expected = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    QCOMPARE(recording_.loads.size(), 1);
    QCOMPARE(recording_.loads[0].base, expected);
    QCOMPARE(recording_.exports.size(), 1);
    QCOMPARE(recording_.exports[0].base, expected);
    // The folder must also really hold the files, not just be named correctly.
    for (const char* name : {"preview.css", "markdown-it.min.js", "markdown-it.LICENSE"})
      QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
  }

 private:
  static QString loader_file() { return chartnotes_test::loader().fileName(); }
};

SHEETVIEW_PLUGIN_TEST_MAIN(ChartnotesPluginTest)
#include "ChartnotesPluginTest.moc"
