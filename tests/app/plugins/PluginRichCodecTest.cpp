/*
 * Drives the codec with a loaded plug-in, with one that lacks rich entries, with none at all and
 * with hand-made records. Besides the outcome, most tests compare the exact calls the plug-in
 * logged, which shows whether each result was released and whether a refusal came before any call.
 * The plug-ins are loaded once for the class, while the log is new for each test. The last test
 * lets a worker thread hold the plug-in's turn first, so that the read has to wait for it.
 */
#include "AppTest.h"

#include <QTextDocument>

#include <memory>

#include "PluginFixtures.h"
#include "app/plugins/PluginRichCodec.h"

using kiv_app::PluginRichCodec;
using kiv_app::RecoveryApply;

class PluginRichCodecTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first init. A failure here keeps the tests from running, so they can
  // rely on both plug-in pointers.
  void initTestCase() { QVERIFY(plugins_.load()); }
  void init() { events_ = std::make_unique<PluginEvents>(); }
  // The old log must be gone before init makes the next one. Its destructor clears the environment
  // variable that the constructor sets, so an overlap would wipe the new path.
  void cleanup() { events_.reset(); }

  void capabilitiesComeFromTheRecord_data() {
    QTest::addColumn<uint>("features_word");
    QTest::addColumn<uint>("styles_word");
    QTest::addColumn<QString>("offered");  // toggles, alignment, lists, quote, code as 0/1
    // Zero means different things in the two words: every feature is offered, but no paragraph
    // style.
    QTest::newRow("features 0 offer all") << 0u << 0u << "111 00";
    QTest::newRow("alignment only") << 0x2u << 0x1u << "010 10";
    // Features 0x5 is 0x1 for toggles plus 0x4 for lists, without 0x2 for alignment, giving "101".
    // Styles 0x3 is 0x1 for quote plus 0x2 for code, giving "11".
    QTest::newRow("toggles and lists") << 0x5u << 0x3u << "101 11";
    // The word is not zero, so the offer-all default does not apply, and the one bit set matches
    // none of the three features.
    QTest::newRow("other bits offer none") << 0x80000000u << 0x2u << "000 01";
  }
  void capabilitiesComeFromTheRecord() {
    QFETCH(uint, features_word);
    QFETCH(uint, styles_word);
    QFETCH(QString, offered);
    EditorPluginInfo info{};
    info.rich_features = features_word;
    info.rich_paragraph_styles = styles_word;
    // No library stands behind this record. The plug-in only points to info, so both locals have
    // to outlive the codec.
    editor::LoadedPlugin plugin;
    plugin.info = &info;
    const PluginRichCodec codec(&plugin, QStringLiteral("fb2"));
    const richtext::RichFeatures features = codec.features();
    const richtext::ParagraphStyles styles = codec.paragraph_styles();
    const auto bit = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    QCOMPARE(QString() + bit(features.extra_toggles) + bit(features.alignment) + bit(features.lists) + ' ' +
                 bit(styles.quote) + bit(styles.code),
             offered);
    QCOMPARE(codec.image_scheme(), QString());
  }

  void loadedPluginIsDescribed() {
    const PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QCOMPARE(codec.extensions(), QStringList{"book"});
    QCOMPARE(codec.image_scheme(), QStringLiteral("book"));
    QVERIFY(codec.features().extra_toggles && !codec.features().alignment && codec.features().lists);
    QVERIFY(!codec.paragraph_styles().quote && codec.paragraph_styles().code);
    QCOMPARE(codec.plugin_id(), std::string("test.rich"));
    QVERIFY(codec.has_recovery());
  }

  void withoutRichEntriesNothingIsCalled() {
    // The cast gives the null pointer the same type as the other entry; the braced list needs one
    // common type.
    for (const editor::LoadedPlugin* plugin : {plugins_.format_writer, static_cast<const editor::LoadedPlugin*>(nullptr)}) {
      PluginRichCodec codec(plugin, QStringLiteral("txt"));
      QTextDocument document;
      document.setPlainText("kept");
      QVERIFY(!codec.has_recovery());
      QVERIFY(!codec.read("<p>x</p>", document));
      QVERIFY(!codec.begin_read("<p>x</p>", document));
      QVERIFY(!codec.recovery_diff("base", document));
      // Starts at a value no call should leave behind, so the check for 0 proves that the codec
      // wrote to it.
      std::size_t failed = 7;
      QCOMPARE(codec.recovery_apply("base", "patch", document, &failed), RecoveryApply::Failed);
      QCOMPARE(failed, std::size_t{0});
      QCOMPARE(document.toPlainText(), QStringLiteral("kept"));
    }
    QCOMPARE(PluginRichCodec(nullptr, "txt").plugin_id(), std::string());
    // The log is still empty after both rounds, so every refusal came before a call into the
    // plug-in.
    QCOMPARE(events_->names(), QStringList());
  }

  void readFillsTheDocumentAndReleasesTheResult() {
    PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    QVERIFY(codec.read("<h1>Title</h1><p>hello</p>", document));
    QCOMPARE(document.toPlainText(), QStringLiteral("Title\nhello"));
    // Filling the document is loading, not editing, so it must not look changed to the user.
    QVERIFY(!document.isModified());
    QCOMPARE(events_->names(), QStringList({"rich_read", "free_result"}));
  }

  void refusedReadLeavesTheDocumentAndTheResult() {
    PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    document.setPlainText("kept");
    QVERIFY(!codec.read("fail: not a book", document));
    QVERIFY(!codec.begin_read("fail: not a book", document));
    QCOMPARE(document.toPlainText(), QStringLiteral("kept"));
    // Two reads and no free_result: a refused read hands over nothing that has to be released.
    QCOMPARE(events_->names(), QStringList({"rich_read", "rich_read"}));
  }

  void beginReadCopiesTheResultBeforeReleasingIt() {
    PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    document.setPlainText("old");
    std::unique_ptr<kiv_app::RichDocumentBuilder> builder = codec.begin_read("<p>progressive</p>", document);
    QVERIFY(builder);
    // The plug-in's result is already released here, before any text is assembled, so the builder
    // has to work from its own copy.
    QCOMPARE(events_->names(), QStringList({"rich_read", "free_result"}));
    QCOMPARE(document.toPlainText(), QStringLiteral("old"));
    builder->begin();
    // A single paragraph fits into a batch of four, so the first call already reports that nothing
    // is left.
    QVERIFY(!builder->assemble_batch(4));
    builder->finish();
    QCOMPARE(document.toPlainText(), QStringLiteral("progressive"));
  }

  void recoveryDiffReturnsThePatchAndAlwaysReleases() {
    const PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    document.setPlainText("edited");
    QCOMPARE(codec.recovery_diff("base bytes", document), std::optional<QByteArray>("diff:book:base bytes"));
    // An empty base is valid input and still gives a patch; only a refusal by the plug-in gives no
    // value.
    QCOMPARE(codec.recovery_diff(QByteArray(), document), std::optional<QByteArray>("diff:book:"));
    QCOMPARE(codec.recovery_diff("fail", document), std::nullopt);
    // Each diff is followed by a free, the failed one included. This differs from reading, where a
    // refusal leaves nothing to release.
    QCOMPARE(events_->names(), QStringList({"recovery_diff", "free", "recovery_diff", "free", "recovery_diff", "free"}));
  }

  void recoveryApplySeparatesConflictsFromFailures() {
    const PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    document.setPlainText("kept");
    std::size_t failed = 9;
    // An empty patch is turned down before the plug-in is called, as the empty log below shows,
    // and the count left from before is reset to 0.
    QCOMPARE(codec.recovery_apply("base", QByteArray(), document, &failed), RecoveryApply::Failed);
    QCOMPARE(failed, std::size_t{0});
    QCOMPARE(events_->names(), QStringList());

    QCOMPARE(codec.recovery_apply("base", "conflict", document, &failed), RecoveryApply::Conflict);
    QCOMPARE(failed, std::size_t{3});
    QCOMPARE(codec.recovery_apply("base", "broken", document, &failed), RecoveryApply::Failed);
    QCOMPARE(failed, std::size_t{0});
    // The caller may pass null when the number of failed parts is of no interest; the conflict is
    // still reported.
    QCOMPARE(codec.recovery_apply("base", "conflict", document, nullptr), RecoveryApply::Conflict);
    QCOMPARE(document.toPlainText(), QStringLiteral("kept"));

    QCOMPARE(codec.recovery_apply("base", "<p>restored</p>", document, &failed), RecoveryApply::Applied);
    QCOMPARE(document.toPlainText(), QStringLiteral("restored"));
    // Five attempts leave four calls, because the empty patch never reached the plug-in. Only the
    // applied one has a result to release.
    QCOMPARE(events_->names(),
             QStringList({"recovery_apply", "recovery_apply", "recovery_apply", "recovery_apply", "free_result"}));
  }

  void readWaitsForAWorkerHoldingThePlugin() {
    PluginRichCodec codec(plugins_.rich, QStringLiteral("book"));
    QTextDocument document;
    // The constructor returns only once the worker has the turn, so the read below is certain to
    // find the plug-in taken.
    WorkerHoldingTurn worker(*plugins_.rich, *events_);
    QVERIFY(codec.read("<p>after the worker</p>", document));
    // The worker writes its findings on its own thread, so they may be read only after the join.
    worker.join();
    QVERIFY2(worker.gui_waited(), "read did not wait for the plug-in's turn");
    // Nothing had been logged when the worker let go, so the read had not entered the plug-in
    // early.
    QCOMPARE(worker.events_while_held(), QStringList());
    QCOMPARE(document.toPlainText(), QStringLiteral("after the worker"));
  }

 private:
  FixturePlugins plugins_;
  std::unique_ptr<PluginEvents> events_;
};

KIV_APP_TEST_MAIN(PluginRichCodecTest)
#include "PluginRichCodecTest.moc"
