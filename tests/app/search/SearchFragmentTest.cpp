// The result preview: plain files loaded once and kept read-only, hits
// placed from recorded spans or found again in a changed file, stepping,
// opening, large files indexed progressively, rich documents extracted in
// the background, and the edit keys it keeps from the window.
#include "AppTest.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/search/SearchFragment.h"
#include "app/view/CaretSet.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginCallGuard.h"
#include "editor/plugins/PluginManager.h"

using namespace kiv_app;
using Spans = QList<QPair<int, int>>;

namespace {

const std::filesystem::path kRtfPlugin = std::filesystem::path(KIV_PLUGIN_DIR) / "richrun_codec.so";
// Loaded after the RTF plug-in. destructionStopsARunningExtraction picks this one as plugins()[1],
// so the order in initTestCase matters.
const std::filesystem::path kFixtureRich = std::filesystem::path(KIV_TEST_PLUGIN_DIR) / "rich_codec.so";

// True only when every byte was accepted. The file closes on return, so a stamp taken afterwards
// sees the full size.
bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An RTF document of `count` paragraphs "<word> <index>".
QByteArray rtf_paragraphs(int count, const QByteArray& word) {
  // Each paragraph becomes one block of the extracted text, so block 10 reads "<word> 10" and a
  // target's line0 equals the index.
  QByteArray text = "{\\rtf1\\ansi\\deff0 ";
  for (int index = 0; index < count; ++index) text += word + ' ' + QByteArray::number(index) + "\\par\n";
  return text + "}";
}

}  // namespace

// Each case builds a FragmentTarget from a file in dir_, hands it to show_target and reads the
// outcome from the labels, the editor's view or the extracted page. A target holds the size and
// time of its file at the moment it was made, and that is how the fragment can tell a changed
// file. The window is new for each case, while the files and loaded plug-ins stay for the whole
// run.
class SearchFragmentTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // The fragment is constructed with it, so it is declared before window_ and destroyed after it.
  editor::PluginManager plugins_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_ as a child widget; it dangles once the window is reset and is then set to
  // null by hand.
  SearchFragment* fragment_ = nullptr;

  QLabel* label(const char* name) const { return fragment_->findChild<QLabel*>(name); }
  QToolButton* button(const char* name) const { return fragment_->findChild<QToolButton*>(name); }
  TextView* view() const { return fragment_->editor()->view(); }
  std::string document_text() const {
    const editor::PieceTable& table = fragment_->editor()->document()->table();
    return table.substr(0, table.size());
  }

  // A file of `text` and a target on its line `line0` with `spans`, recorded
  // as the file is now.
  FragmentTarget target(const QString& name, const QByteArray& text, int line0, QList<MatchSpan> spans,
                        const QString& query = QStringLiteral("hit")) {
    const QString path = dir_.filePath(name);
    // An existing file is left as it is. Later calls with the same name may therefore pass an
    // empty text, and giving a new text does not change the file.
    if (!QFile::exists(path) && !write_file(path, text)) qFatal("cannot write %s", qPrintable(path));
    return recorded(path, line0, spans, query);
  }
  FragmentTarget recorded(const QString& path, int line0, QList<MatchSpan> spans, const QString& query) {
    // Taken on each call, so a target made before a rewrite keeps the old size and time. Without a
    // stamp both stay 0.
    const auto stamp = EditorWidget::DiskStamp::of(to_fs_path(path));
    FragmentTarget target;
    target.path = path;
    target.size = stamp ? quint64(stamp->size) : 0;
    target.mtime_ms = stamp ? stamp->mtime_ms() : 0;
    target.line0 = line0;
    target.spans = spans;
    target.query = {query, false, false, false};
    return target;
  }
  FragmentTarget rich_target(const QString& name, const QByteArray& rtf, int line0) {
    FragmentTarget made = target(name, rtf, line0, {});
    made.rich = true;
    return made;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(plugins_.load_one(kRtfPlugin));
    QVERIFY(plugins_.load_one(kFixtureRich));
  }
  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(700, 400);
    auto* layout = new QVBoxLayout(window_.get());
    fragment_ = new SearchFragment(plugins_, window_.get());
    layout->addWidget(fragment_);
    window_->show();
    // Focus, key events and scroll positions need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    window_.reset();
    fragment_ = nullptr;
  }

  void startsBlank() {
    // The unavailable page with an empty text also stands for "nothing shown"; clear returns to
    // the same state.
    QCOMPARE(fragment_->stack()->currentIndex(), SearchFragment::kUnavailablePage);
    QCOMPARE(label("unavailable")->text(), QString());
  }

  void twoHitsInOneFileLoadItOnceAndStayReadOnly() {
    const QByteArray text = "zero\none hit\ntwo\nthree hit hit\n";
    // pathChanged serves as the count of file loads.
    QSignalSpy loads(fragment_->editor(), &DocumentTab::pathChanged);
    fragment_->show_target(target("twice.txt", text, 1, {{4, 3}}));
    QCOMPARE(fragment_->stack()->currentIndex(), SearchFragment::kEditorPage);
    const editor::Document* document = fragment_->editor()->document();
    QCOMPARE(label("name")->text(), "twice.txt");
    // Shown counted from 1: line0 1 and offset 4 become 2:5.
    QCOMPARE(label("position")->text(), "2:5");
    QCOMPARE(label("count")->text(), "1 of 1");
    QCOMPARE(view()->marked_line(), 1);
    // Matches are offsets into the whole document: "zero" and its line break take 5 bytes, so the
    // hit runs from 5 + 4 = 9 to 12.
    QCOMPARE(view()->search_matches(), (std::vector<editor::SearchMatch>{{9, 12}}));

    fragment_->show_target(target("twice.txt", text, 3, {{6, 3}, {10, 3}}));
    // The same document object, together with the single load, shows that the second hit reused
    // the open file.
    QCOMPARE(fragment_->editor()->document(), document);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(label("position")->text(), "4:7");
    QCOMPARE(label("count")->text(), "1 of 2");
    QCOMPARE(view()->marked_line(), 3);
    QCOMPARE(view()->search_matches(), (std::vector<editor::SearchMatch>{{23, 26}, {27, 30}}));
    QCOMPARE(view()->current_match(), std::optional<std::size_t>(0));

    QVERIFY(fragment_->editor()->is_read_only());
    // The keys are sent straight to the view, so only its read-only state keeps the text
    // unchanged.
    view()->setFocus();
    QTest::keyClicks(view(), "typed");
    QTest::keyClick(view(), Qt::Key_Backspace);
    QCOMPARE(document_text(), text.toStdString());
  }

  void aChangedFileIsReloadedAndMatchedAgain() {
    // Recorded while the file still holds its old text, and shown only after the rewrite below.
    const FragmentTarget before = target("changed.txt", "a hit\nb hit\n", 1, {{2, 3}});
    fragment_->show_target(target("changed.txt", "", 0, {{2, 3}}));
    QSignalSpy loads(fragment_->editor(), &DocumentTab::pathChanged);
    // The file changed after the search: line 1 no longer holds the query,
    // and the recorded span would now fall on other text.
    QVERIFY(write_file(before.path, "a hit\nb miss, longer\nc\n"));
    fragment_->show_target(before);
    QCOMPARE(loads.count(), 1);
    QVERIFY(fragment_->editor()->is_read_only());
    // The recorded span would still fit into the longer line, but it is not trusted: the query is
    // searched again and not found.
    QCOMPARE(fragment_->spans(), Spans());
    QCOMPARE(label("position")->text(), "2:1");
    QCOMPARE(label("count")->text(), QString());
    QVERIFY(view()->search_matches().empty());

    FragmentTarget again = before;
    again.line0 = 0;
    again.spans = {{0, 1}};  // recorded elsewhere; found again where it is
    fragment_->show_target(again);
    // The target's stamp is still the old one, but the editor already holds the current file, so
    // nothing is loaded again.
    QCOMPARE(loads.count(), 1);
    QCOMPARE(fragment_->spans(), (Spans{{2, 3}}));
  }

  void aFileRowShowsTheStartAndOpensAtIt() {
    fragment_->show_target(target("row.txt", "first\nsecond hit\n", -1, {}));
    QCOMPARE(label("position")->text(), "1:1");
    QCOMPARE(label("count")->text(), QString());
    QCOMPARE(view()->marked_line(), -1);
    QVERIFY(view()->search_matches().empty());
    QSignalSpy open(fragment_, &SearchFragment::openRequested);
    button("open")->click();
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0), (QVariantList{fragment_->target().path, 0, 0}));
  }

  // Byte spans of the recorded line become UTF-16 columns; "é" is two bytes.
  void recordedSpansAreCutToTheLine_data() {
    QTest::addColumn<QList<MatchSpan>>("recorded");
    QTest::addColumn<Spans>("spans");
    // The line is 7 bytes long: 2 for "é", then "a", a space and "hit". Byte 4 is "h", column 3,
    // and the length 10 is cut to the 3 bytes left.
    QTest::newRow("past the end: cut") << QList<MatchSpan>{{4, 10}} << Spans{{3, 3}};
    QTest::newRow("at or past the end: dropped") << QList<MatchSpan>{{7, 2}, {9, 1}} << Spans{};
    // Bytes 0 and 1 are the one character "é", so {0, 2} becomes {0, 1}. Byte 3 is the space at
    // column 2, and the three bytes from there are three columns.
    QTest::newRow("after a two-byte character") << QList<MatchSpan>{{0, 2}, {3, 3}} << Spans{{0, 1}, {2, 3}};
    QTest::newRow("empty: dropped") << QList<MatchSpan>{{1, 0}} << Spans{};
  }
  void recordedSpansAreCutToTheLine() {
    QFETCH(QList<MatchSpan>, recorded);
    QFETCH(Spans, spans);
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape \xA9.
    fragment_->show_target(target("cut.txt", "\xC3\xA9" "a hit\n", 0, recorded));
    QCOMPARE(fragment_->spans(), spans);
  }

  void stepsWrapAndNeedTwoMatches() {
    fragment_->show_target(target("steps.txt", "hit hit hit\none hit\n", 0, {{0, 3}, {4, 3}, {8, 3}}));
    QVERIFY(button("prev")->isEnabled() && button("next")->isEnabled());
    button("next")->click();
    button("next")->click();
    QCOMPARE(label("count")->text(), "3 of 3");
    QCOMPARE(label("position")->text(), "1:9");
    // From the last of three matches the next step goes to index 0, and one step back from there
    // returns to index 2.
    button("next")->click();
    QCOMPARE(fragment_->current(), 0);
    button("prev")->click();
    QCOMPARE(fragment_->current(), 2);
    QCOMPARE(view()->current_match(), std::optional<std::size_t>(2));
    QSignalSpy open(fragment_, &SearchFragment::openRequested);
    button("open")->click();
    QCOMPARE(open.at(0), (QVariantList{fragment_->target().path, 0, 8}));

    fragment_->show_target(target("steps.txt", "", 1, {{4, 3}}));
    QVERIFY(!button("prev")->isEnabled() && !button("next")->isEnabled());
    // Called directly, since the disabled buttons would swallow a click. With one match the step
    // changes nothing.
    fragment_->step(1);
    QCOMPARE(fragment_->current(), 0);
  }

  void aLinePastTheEndShowsTheLastLine() {
    fragment_->show_target(target("short.txt", "one\ntwo hit", 10, {{4, 3}}));
    QCOMPARE(fragment_->shown_line(), 1);
    QCOMPARE(label("position")->text(), "2:1");
    QCOMPARE(label("count")->text(), QString());
    QCOMPARE(view()->marked_line(), -1);
    QVERIFY(view()->search_matches().empty());
  }

  void aMissingFileIsUnavailable() {
    // The file exists while the target is made, so the target carries a real size and time before
    // the file disappears.
    const FragmentTarget gone = target("gone.txt", "hit\n", 0, {{0, 3}});
    QVERIFY(QFile::remove(gone.path));
    fragment_->show_target(gone);
    QCOMPARE(fragment_->stack()->currentIndex(), SearchFragment::kUnavailablePage);
    QCOMPARE(label("unavailable")->text(), "File unavailable");
    QCOMPARE(label("position")->text(), QString());
    fragment_->clear();
    QCOMPARE(fragment_->stack()->currentIndex(), SearchFragment::kUnavailablePage);
    QCOMPARE(label("unavailable")->text(), QString());
    QCOMPARE(label("name")->text(), QString());
  }

  // Long lines first and short ones at the end, so the first index blocks
  // make the line count far too low for the hit near the end.
  void aHitPastTheIndexedPartMovesWhenTheIndexIsComplete_data() {
    QTest::addColumn<bool>("userScrolls");
    QTest::newRow("moves to the hit") << false;
    QTest::newRow("stays after a user scroll") << true;
  }
  void aHitPastTheIndexedPartMovesWhenTheIndexIsComplete() {
    QFETCH(bool, userScrolls);
    // 4096 bytes with the line break; 1280 of them make 5242880 bytes.
    const QByteArray long_line = QByteArray(4095, 'x') + '\n';
    QByteArray text = long_line.repeated(1280);  // 5 MiB
    const int first_short = 1280;
    for (int index = 0; index < 20000; ++index) text += "line " + QByteArray::number(index) + "\n";
    const int hit = first_short + 15000;
    // The flag is part of the name, so the two rows do not share a file.
    const FragmentTarget big = target(QStringLiteral("big-%1.txt").arg(userScrolls), text, hit, {{0, 4}}, "line");
    QSignalSpy finalized(fragment_->editor(), &EditorWidget::indexFinalized);
    fragment_->show_target(big);
    QVERIFY(fragment_->editor()->document()->table().progressive());
    // While the index is incomplete a nearer line stands in for the hit. It gets the position
    // label but no mark, as it is not the hit.
    QVERIFY(fragment_->shown_line() < hit);
    QCOMPARE(label("position")->text(), QStringLiteral("%1:1").arg(fragment_->shown_line() + 1));
    QCOMPARE(view()->marked_line(), -1);
    // The signal is emitted directly in place of a real scroll. From then on the preview must
    // leave the view where the user put it.
    if (userScrolls) emit fragment_->editor()->scrolledByUser();
    const std::uint64_t caret = view()->carets().primary().position;

    QVERIFY(finalized.wait(30000));
    // Line, label, count and mark are corrected in both cases; only the caret and the scroll
    // position depend on whether the user scrolled.
    QCOMPARE(fragment_->shown_line(), hit);
    QCOMPARE(label("position")->text(), QStringLiteral("%1:1").arg(hit + 1));
    QCOMPARE(label("count")->text(), "1 of 1");
    QCOMPARE(view()->marked_line(), hit);
    if (userScrolls) {
      QCOMPARE(view()->carets().primary().position, caret);
    } else {
      // cursor_line_col counts lines from 1, while first_visible_line and hit count from 0.
      QCOMPARE(fragment_->editor()->cursor_line_col().line, hit + 1);
      QCOMPARE(int(view()->first_visible_line()), hit - SearchFragment::kRowsAboveHit);
    }
  }

  void aRichDocumentShowsEmptyThenItsText() {
    const FragmentTarget book = rich_target("book.rtf", rtf_paragraphs(40, "para"), 10);
    fragment_->show_target(book);
    QCOMPARE(fragment_->stack()->currentIndex(), SearchFragment::kExtractedPage);
    // Still empty right after the call, because the text arrives from the background. The retry
    // below runs the event loop until it does.
    QVERIFY(fragment_->extracted()->toPlainText().isEmpty());
    QVERIFY(!button("next")->isEnabled());
    QTRY_VERIFY(!fragment_->extracted()->toPlainText().isEmpty());
    QCOMPARE(fragment_->extracted()->document()->findBlockByNumber(10).text(), "para 10");
    // Found again in the extracted text: no byte spans are recorded for it.
    FragmentTarget again = book;
    again.spans = {{0, 4}};
    // The first target used the default query "hit", which this document does not contain, so only
    // now is there something to find.
    again.query.query = "para";
    fragment_->show_target(again);
    QCOMPARE(fragment_->spans(), (Spans{{0, 4}}));
    QCOMPARE(fragment_->extracted()->extraSelections().size(), 1);
    // The block at the top edge shows that the hit was scrolled to with the usual rows above it.
    QCOMPARE(fragment_->extracted()->cursorForPosition(QPoint(4, 4)).blockNumber(), 10 - SearchFragment::kRowsAboveHit);
    QSignalSpy open(fragment_, &SearchFragment::openRequested);
    button("open")->click();
    // A line in the extracted text is no line of the file, so opening reports -1 in its place.
    QCOMPARE(open.at(0), (QVariantList{book.path, -1, 0}));
  }

  void aNewerRichTargetDiscardsTheOlderText() {
    const FragmentTarget first = rich_target("first.rtf", rtf_paragraphs(5, "older"), 1);
    const FragmentTarget second = rich_target("second.rtf", rtf_paragraphs(5, "newer"), 2);
    // Collects every text the page ever shows. Looking only at the final text would miss an older
    // result that flashes up first.
    QStringList shown;
    connect(fragment_->extracted(), &QPlainTextEdit::textChanged, this,
            [&] { shown << fragment_->extracted()->toPlainText(); });
    fragment_->show_target(first);
    // Follows the first call directly, with no event loop in between, so the first result cannot
    // have been shown yet.
    fragment_->show_target(second);
    QTRY_VERIFY(fragment_->extracted()->toPlainText().contains("newer 2"));
    QVERIFY2(!shown.join('\n').contains("older"), qPrintable(shown.join('|')));
  }

  // The extraction waits for the plug-in's turn, which the test holds: only
  // the raised generation can end it.
  void destructionStopsARunningExtraction() {
    const FragmentTarget held = rich_target("held.rich", "<p>text</p>", 0);
    // Held until the function ends, thus past the reset of the window. A destructor that waited
    // for the extraction to finish would hang here.
    editor::PluginCallGuard turn(plugins_.plugins()[1], editor::PluginCaller::Gui);
    // The extraction is queued or already waiting for the turn the test
    // holds; either way the destruction must cancel it, not wait for it.
    fragment_->show_target(held);
    window_.reset();
    // The window is already gone, so the reset in cleanup does nothing.
    fragment_ = nullptr;
  }

  void editKeysChangeNothingAndReachNoWindowAction() {
    // The window gets actions on the same shortcuts. A key that the preview let through would
    // trigger one and leave its name in the list.
    QList<QAction*> actions;
    QStringList triggered;
    for (const QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Cut}) {
      auto* action = new QAction(window_.get());
      action->setShortcut(key);
      connect(action, &QAction::triggered, this, [&triggered, key] { triggered << QKeySequence(key).toString(); });
      window_->addAction(action);
    }
    const QByteArray text = "one hit\ntwo\n";
    fragment_->show_target(target("keys.txt", text, 0, {{4, 3}}));
    // Gives Paste something to insert, so an unchanged document means that the key was really held
    // back.
    QApplication::clipboard()->setText("pasted");
    view()->setFocus();
    // With the focus elsewhere, the keys below would never pass through the preview.
    QVERIFY(fragment_->isAncestorOf(QApplication::focusWidget()));
    for (const QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Cut})
      QTest::keySequence(QApplication::focusWidget(), key);
    QCOMPARE(triggered, QStringList());
    QCOMPARE(document_text(), text.toStdString());

    // Select all and copy must keep working: the clipboard changes from "pasted" to the full text,
    // final line break included.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
    QVERIFY(fragment_->has_selection());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(text));
  }

  void copyTakesTheExtractedPageOnARichTarget() {
    fragment_->show_target(rich_target("copy.rtf", rtf_paragraphs(3, "words"), 0));
    // Selecting before the text has arrived would select nothing.
    QTRY_VERIFY(!fragment_->extracted()->toPlainText().isEmpty());
    fragment_->select_all();
    QVERIFY(fragment_->has_selection());
    fragment_->copy();
    // On a rich target select_all, has_selection and copy must act on the extracted page and not
    // on the editor behind it.
    QCOMPARE(QApplication::clipboard()->text(), fragment_->extracted()->toPlainText());
  }
};

KIV_APP_TEST_MAIN(SearchFragmentTest)
#include "SearchFragmentTest.moc"
