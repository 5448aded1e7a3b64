// Rich documents as searchable text: which files the extractor claims, what
// it makes of a plug-in's HTML, how it gives up, and the rich file patterns.
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "AppTest.h"
#include "app/search/RichTextExtractor.h"
#include "app/services/ContentIndexService.h"
#include "app/shell/MainWindow.h"
#include "editor/plugins/PluginCallGuard.h"
#include "editor/plugins/PluginManager.h"
#include "../plugins/PluginFixtures.h"

using kiv_app::html_to_search_text;
using kiv_app::make_rich_text_extractor;

namespace {

// Both folders are macros set by the build: the test fixtures here, the real plug-ins below.
const std::filesystem::path kFixtures(KIV_TEST_PLUGIN_DIR);
const std::filesystem::path kRtfPlugin = std::filesystem::path(KIV_PLUGIN_DIR) / "richrun_codec.so";

}  // namespace

// The first cases test the HTML conversion alone. The later ones go through an extractor made from
// a plug-in manager: handles() picks the files, extract() calls the plug-in, converts its HTML and
// trims the text. The extractor looks at the manager again on each call, so loading or disabling a
// plug-in takes effect on one already made.
class RichTextExtractorTest : public QObject {
  Q_OBJECT

 private slots:
  void htmlBecomesPlainText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraph ends") << "<p>One</p><p>Two</p>"
                                    << "One\nTwo\n";
    // The closing tag ends the line, even when written with a space as in </div >; the opening tag
    // adds nothing.
    QTest::newRow("block ends of every kind") << "<h2>T</h2><div>a</div ><li>b</li><tr>c</tr><blockquote>d</blockquote>"
                                              << "T\na\nb\nc\nd\n";
    QTest::newRow("line breaks in any spelling") << "a<BR>b<br/>c<br >d<Br />e"
                                                 << "a\nb\nc\nd\ne";
    // Removed tags leave no space behind, so "in" and "line" join into one word that a search can
    // find.
    QTest::newRow("other tags go") << "<span class=\"x\">in</span><img src=a>line"
                                   << "inline";
    // 65 is A, and hexadecimal 42 and 6a are B and j; the hexadecimal digits may be lower case.
    QTest::newRow("decimal then hexadecimal") << "&#65;&#x42;&#x6a;"
                                              << "ABj";
    // Zero, the first value past U+10FFFF and a number too large for 32 bits all vanish, and the
    // text around them closes up.
    QTest::newRow("outside the code space dropped") << "a&#0;b&#x110000;c&#99999999999;d"
                                                    << "abcd";
    // U+1F600 lies above U+FFFF, so a QString holds it as a surrogate pair; cutting the number to
    // 16 bits would give another character.
    QTest::newRow("astral character, two UTF-16 units") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    // The non-breaking space becomes an ordinary one, so a typed space matches it.
    QTest::newRow("named entities") << "&lt;&gt;&quot;&apos;&nbsp;&amp;"
                                    << "<>\"' &";
    // The & that comes out of &amp; must not start a new entity; a second pass would turn this
    // into "<".
    QTest::newRow("decoded once") << "&amp;lt;" << "&lt;";
    QTest::newRow("named entities are case-sensitive") << "&LT;" << "&LT;";
    // Five line ends shrink to two, which is one blank line; a single blank line stays as it is.
    QTest::newRow("blank lines shrink") << "a\n\n\n\n\nb\n\nc"
                                        << "a\n\nb\n\nc";
  }
  void htmlBecomesPlainText() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    const QString plain = html_to_search_text(html);
    QCOMPARE(plain, text);
  }

  void claimsTheExtensionsOfEnabledReaders_data() {
    QTest::addColumn<bool>("bare");  // the build that lists the empty extension is loaded
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("handled");
    QTest::newRow("upper-case extension") << false << "BOOK.RTF" << true;
    // Only the last part of the path counts, in any letter case; the dot in the folder name plays
    // no role.
    QTest::newRow("fixture extension") << false << "dir.rich/x.Book" << true;
    QTest::newRow("plain text") << false << "x.txt" << false;
    QTest::newRow("no extension") << false << "README" << false;
    QTest::newRow("bare dot") << false << "notes." << false;
    // For std::filesystem a leading dot starts the name, so ".rich" has no extension at all.
    QTest::newRow("dot file") << false << ".rich" << false;
    QTest::newRow("no extension, listed") << true << "README" << true;
    // A name without a dot and one that ends in a dot both count as the empty extension, so a
    // reader that lists it claims both.
    QTest::newRow("bare dot, listed") << true << "notes." << true;
    QTest::newRow("other extension, listed empty") << true << "x.txt" << false;
  }
  void claimsTheExtensionsOfEnabledReaders() {
    QFETCH(bool, bare);
    QFETCH(QString, name);
    QFETCH(bool, handled);
    editor::PluginManager plugins;
    QVERIFY(plugins.load_one(kRtfPlugin));
    // The flag chooses which of the two fixture builds joins the RTF plug-in.
    QVERIFY(plugins.load_one(kFixtures / (bare ? "rich_codec_bare.so" : "rich_codec.so")));
    const editor::TextExtractor extractor = make_rich_text_extractor(plugins);
    QCOMPARE(extractor.handles(std::filesystem::path(name.toStdString())), handled);
  }

  void disabledReaderClaimsNothing() {
    editor::PluginManager plugins;
    QVERIFY(plugins.load_one(kFixtures / "rich_codec.so"));
    const editor::TextExtractor extractor = make_rich_text_extractor(plugins);
    // Disabled after the extractor was made. extract() has to refuse by itself too, as a caller
    // may have asked handles() earlier.
    plugins.set_enabled("test.rich", false);
    QVERIFY(!extractor.handles("x.rich"));
    QCOMPARE(extractor.extract("x.rich", "<p>text</p>", {}), std::nullopt);
  }

  // The fixture gives its input back as HTML and logs every call and release.
  void extractsTrimmedTextAndReleasesTheResult_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // null: no text
    QTest::addColumn<QStringList>("events");
    // A result the plug-in hands out must be given back once, after the read, even when no text is
    // left in it.
    const QStringList read_and_free{"rich_read", "free_result"};
    // The conversion alone would end in a line break; the extractor trims it.
    QTest::newRow("paragraphs") << QByteArray("<p>One</p><p>Two</p>") << "One\nTwo" << read_and_free;
    QTest::newRow("surrounding blanks") << QByteArray(" \n<div> a &amp; b </div>\n\n") << "a & b" << read_and_free;
    // Text that is blank after trimming is reported as no text, not as an empty string.
    QTest::newRow("blank") << QByteArray(" <p> </p>&nbsp;\n") << QString() << read_and_free;
    QTest::newRow("empty") << QByteArray() << QString() << read_and_free;
    // A failed read hands out no result, so there is nothing to release.
    QTest::newRow("plug-in fails") << QByteArray("fail: no book") << QString() << QStringList{"rich_read"};
  }
  void extractsTrimmedTextAndReleasesTheResult() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, events);
    FixturePlugins fixture;
    QVERIFY(fixture.load());
    PluginEvents log;
    const editor::TextExtractor extractor = make_rich_text_extractor(fixture.manager);
    const std::optional<std::string> extracted =
        extractor.extract("x.book", std::string_view(bytes.constData(), bytes.size()), [] { return false; });
    // The two outcomes are compared apart so that a missing text is not mistaken for an empty one.
    if (text.isNull())
      QCOMPARE(extracted, std::nullopt);
    else
      QCOMPARE(QString::fromStdString(extracted.value_or("(none)")), text);
    QCOMPARE(log.names(), events);
  }

  void readsTheTextOfAnRtfFile() {
    editor::PluginManager plugins;
    QVERIFY(plugins.load_one(kRtfPlugin));
    const editor::TextExtractor extractor = make_rich_text_extractor(plugins);
    const std::string rtf = "{\\rtf1\\ansi First {\\b bold} line\\par Second line\\par}";
    // An empty stop function is allowed and means that the call is never asked to give up.
    const std::optional<std::string> text = extractor.extract("Book.RTF", rtf, {});
    QVERIFY(text);
    QCOMPARE(QString::fromStdString(*text), QStringLiteral("First bold line\nSecond line"));
  }

  void givesUpWhenStoppedBeforeTheCall() {
    FixturePlugins fixture;
    QVERIFY(fixture.load());
    PluginEvents log;
    const editor::TextExtractor extractor = make_rich_text_extractor(fixture.manager);
    // A stop that is already set is seen before the plug-in is entered, so the log stays empty.
    QCOMPARE(extractor.extract("x.book", "<p>text</p>", [] { return true; }), std::nullopt);
    QVERIFY(log.names().isEmpty());
  }

  void givesUpWaitingWhileAnotherThreadHoldsTheTurn() {
    FixturePlugins fixture;
    QVERIFY(fixture.load());
    PluginEvents log;
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
      // The guard takes the plug-in's turn on this thread and keeps it until release is set. The
      // flag is raised only after that, so the extractor below is sure to find the turn taken.
      editor::PluginCallGuard guard(*fixture.rich, editor::PluginCaller::Worker);
      holding = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QTRY_VERIFY(holding.load());

    const editor::TextExtractor extractor = make_rich_text_extractor(fixture.manager);
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 kStopAfterMs = 60;
    // False for the first 60 ms, so extract() gets past its first check and is really waiting for
    // the turn when the stop comes.
    const auto stop = [&] { return clock.elapsed() >= kStopAfterMs; };
    const std::optional<std::string> text = extractor.extract("x.book", "<p>text</p>", stop);
    // Read before the holder is let go, so that its own ending is not counted.
    const qint64 waited = clock.elapsed();
    // Let go and joined before any comparison: a failing QCOMPARE returns at once, and destroying
    // a thread that is still joinable ends the program.
    release = true;
    holder.join();

    QCOMPARE(text, std::nullopt);
    const qint64 poll = editor::kPluginTurnPollInterval.count();
    // The stop is noticed only between polls, so the limit is 60 ms plus eight poll intervals,
    // which leaves slack for a busy machine.
    QVERIFY2(waited < kStopAfterMs + 8 * poll, qPrintable(QString::number(waited) + " ms"));
    QVERIFY(log.names().isEmpty());
  }

  void patternsOfRichReaders() {
    editor::PluginManager plugins;
    // The format writer lists extensions too, but reads no rich documents.
    QVERIFY(plugins.load_one(kFixtures / "format_writer.so"));
    QVERIFY(plugins.load_one(kFixtures / "rich_codec.so"));
    QVERIFY(plugins.load_one(kFixtures / "rich_codec_bare.so"));
    // Patterns follow the order in which the plug-ins were loaded, and one listed by both readers
    // appears once, at its first place. The empty extension gives "*.".
    QCOMPARE(kiv_app::rich_reader_patterns(plugins), (QStringList{"*.rich", "*.both", "*.book", "*."}));
    plugins.set_enabled("test.rich", false);
    // Without the first reader, "*.book" still comes from the second and now stands where that one
    // lists it.
    QCOMPARE(kiv_app::rich_reader_patterns(plugins), (QStringList{"*.", "*.book"}));
  }

  void windowGivesTheIndexServiceAnExtractor() {
    kiv_app::MainWindow window;
    editor::PluginManager& plugins = kiv_app::MainWindow::plugin_manager();
    // Fetched before any reader is loaded: usable() is already true while handles() is still
    // false, and the same object claims the file once the plug-in is in.
    const editor::TextExtractor extractor = kiv_app::ContentIndexService::instance().extractor();
    QVERIFY(extractor.usable());
    QVERIFY(!extractor.handles("x.rtf"));
    QVERIFY(plugins.load_one(kRtfPlugin));
    QVERIFY(extractor.handles("x.rtf"));
    // The manager is reached through a static function and not through this window, so the plug-in
    // is unloaded by hand.
    plugins.unload_all();
  }
};

KIV_APP_TEST_MAIN(RichTextExtractorTest)
#include "RichTextExtractorTest.moc"
