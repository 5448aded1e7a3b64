// The editor tab over its editing controller: keys typed into the tab's view
// edit the document and mark the tab dirty, the tab's commands (undo, the
// clipboard, read-only, go to line, the matching bracket) reach the
// controller or the view, and a caret the tab places ends the typing step.
#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/Modal.h"
#include "app/view/TextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QSignalSpy>

#include <functional>
#include <string>
#include <vector>

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::text_of;
using editor_tab_test::write_file;
using kiv_app::Caret;
using kiv_app::EditorWidget;

namespace {

// Returns a live reference into the view's own caret list, so a test can assign carets directly,
// without any of the tab's commands, and later compare the same list with what an edit or a
// command left behind. The reference must not outlive the tab.
std::vector<Caret>& carets_of(EditorWidget& tab) { return tab.view()->carets().carets; }

// Answers the "Go To Line" prompt with `line` (1-based).
kiv_app::modal::Answerer go_to_line_answer(int line) {
  // The line is captured by value because the answerer runs later, when a dialog opens. Any dialog
  // other than an input dialog is rejected, so an unexpected prompt is cancelled rather than
  // accepted with a meaningless value.
  return [line](QDialog& dialog) {
    auto* prompt = qobject_cast<QInputDialog*>(&dialog);
    if (prompt == nullptr) return int(QDialog::Rejected);
    prompt->setIntValue(line);
    return int(QDialog::Accepted);
  };
}

}  // namespace

// Each test loads its own file into a fresh tab and drives it through key events or the tab's
// commands. Offsets count from 0 and sit between characters, so in "one\ntwo\n" offset 3 is the
// end of the first line and 7 the end of the second.
class EditorWidgetEditingTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and before each data row. The clipboard is shared
  // by the whole process, so it is emptied to keep one test's copied text out of the next.
  void init() {
    QVERIFY(dir.isValid());
    QGuiApplication::clipboard()->clear();
  }

  // Runs after each test or data row, even a failed one. The answerer and the settings store are
  // process-wide: without this reset, the answer installed by the prompt row or the tab indent set
  // by the last test would leak into later tests.
  void cleanup() {
    kiv_app::modal::set_answerer(&kiv_app_test::unanswered_modal);
    kiv_app::SettingsStore& store = kiv_app::SettingsStore::instance();
    store.setValue(kiv_app::settings::kIndentAutoDetect, true);
    store.setValue(kiv_app::settings::kIndentType, QString(kiv_app::settings::kIndentSpaces));
    store.setValue(kiv_app::settings::kIndentWidth, 4);
  }

  void typingMarksTheTabDirtyAndUndoBringsTheCaretsBack() {
    const QString path = write_file(dir, "a.txt", "one\ntwo\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    carets_of(tab) = {Caret::at(3), Caret::at(7)};
    // The spies are created after the load, so they record only what typing and undo cause.
    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);
    QSignalSpy lsp(&tab, &EditorWidget::lspSync);

    QTest::keyClicks(tab.view(), "xy");
    QCOMPARE(text_of(tab), "onexy\ntwoxy\n");
    QVERIFY(tab.is_dirty());
    QVERIFY(!dirty.isEmpty());
    QCOMPARE(dirty.last().at(0).toBool(), true);
    // Once typing pauses the language server gets the whole text, once.
    QTRY_COMPARE(lsp.size(), 1);
    QCOMPARE(lsp.at(0).at(0).toInt(), EditorWidget::kLspChanged);
    QCOMPARE(lsp.at(0).at(1).toString(), path);
    QCOMPARE(lsp.at(0).at(2).toString(), QStringLiteral("onexy\ntwoxy\n"));

    tab.undo();  // one step: the word typed at both carets
    QCOMPARE(text_of(tab), "one\ntwo\n");
    QCOMPARE(carets_of(tab), (std::vector<Caret>{Caret::at(3), Caret::at(7)}));
    QVERIFY(!tab.is_dirty());
    QCOMPARE(dirty.last().at(0).toBool(), false);

    tab.redo();
    QCOMPARE(text_of(tab), "onexy\ntwoxy\n");
    // The first caret moves by its own two characters, 3 to 5; the second also shifts by the two
    // inserted before it, 7 + 2 + 2 = 11.
    QCOMPARE(carets_of(tab), (std::vector<Caret>{Caret::at(5), Caret::at(11)}));
    QVERIFY(tab.is_dirty());
  }

  // Every edit is content; only a flip of the unsaved-changes state is
  // dirtyChanged, whatever made the edit.
  void dirtyChangedTellsOnlyOfAFlip() {
    const QString path = write_file(dir, "flips.txt", "one\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);
    QSignalSpy content(&tab, &EditorWidget::contentChanged);
    // Captures the spy by reference and rebuilds the list on each call, so the result is the whole
    // history of flips since loading, not just those since the last check.
    const auto flips = [&dirty] {
      QList<bool> states;
      for (const QList<QVariant>& signal : dirty) states << signal.at(0).toBool();
      return states;
    };

    QTest::keyClicks(tab.view(), "abc");
    QCOMPARE(content.size(), 3);
    QCOMPARE(flips(), QList<bool>{true});
    tab.undo();  // the word typed, one step: the saved text again
    QCOMPARE(content.size(), 4);
    QCOMPARE(flips(), (QList<bool>{true, false}));

    tab.set_eol(editor::EolKind::Crlf);
    tab.set_eol(editor::EolKind::Crlf);  // no change: nothing to tell
    // Three keys, one undo and the first switch to CRLF make five; the repeated switch adds none.
    QCOMPARE(content.size(), 5);
    QTest::keyClicks(tab.view(), "x");
    QCOMPARE(content.size(), 6);
    QCOMPARE(flips(), (QList<bool>{true, false, true}));

    QVERIFY(tab.save());
    QCOMPARE(flips(), (QList<bool>{true, false, true, false}));
    QTest::keyClicks(tab.view(), "y");
    tab.undo();
    // Undo after a save goes back to the saved text, which is now the clean state, so typing "y"
    // adds true and undoing it adds false.
    QCOMPARE(flips(), (QList<bool>{true, false, true, false, true, false}));
  }

  // "x" typed before the closing bracket, the caret placed, then "y": an
  // undo takes back "y" alone, so the placement ended the typing step.
  void aCaretPlacedThroughTheTabEndsTheTypingStep_data() {
    QTest::addColumn<std::function<void(EditorWidget&)>>("place");
    QTest::addColumn<std::uint64_t>("placed_at");
    QTest::addColumn<QByteArray>("after_undo");
    const QByteArray first_only = "(abx)\ncd\n";
    // The control row: the caret simply follows "x" from 3 to 4, "y" joins the same step, and one
    // undo removes both.
    QTest::newRow("no placement: one step") << std::function<void(EditorWidget&)>([](EditorWidget&) {})
                                            << std::uint64_t{4} << QByteArray("(ab)\ncd\n");
    QTest::newRow("jump_to_line") << std::function<void(EditorWidget&)>([](EditorWidget& tab) { tab.jump_to_line(1); })
                                  << std::uint64_t{6} << first_only;
    QTest::newRow("reveal_offset") << std::function<void(EditorWidget&)>(
                                          [](EditorWidget& tab) { tab.reveal_offset(2); })
                                   << std::uint64_t{2} << first_only;
    // After "x" the caret is at 4, just before the closing bracket, so the jump lands on the
    // opening one at 0.
    QTest::newRow("goto_matching_bracket")
        << std::function<void(EditorWidget&)>([](EditorWidget& tab) { tab.goto_matching_bracket(); })
        << std::uint64_t{0} << first_only;
    QTest::newRow("prompt_goto_line") << std::function<void(EditorWidget&)>([](EditorWidget& tab) {
      // The answerer has to be in place before the prompt opens. The prompt counts from 1, so
      // answering 2 reaches the same offset 6 as jump_to_line(1).
      kiv_app::modal::set_answerer(go_to_line_answer(2));
      tab.prompt_goto_line();
    }) << std::uint64_t{6} << first_only;
  }

  void aCaretPlacedThroughTheTabEndsTheTypingStep() {
    QFETCH(std::function<void(EditorWidget&)>, place);
    QFETCH(std::uint64_t, placed_at);
    QFETCH(QByteArray, after_undo);
    const QString path = write_file(dir, "b.txt", "(ab)\ncd\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    carets_of(tab) = {Caret::at(3)};
    QTest::keyClicks(tab.view(), "x");
    QCOMPARE(text_of(tab), "(abx)\ncd\n");

    place(tab);
    // Checked before "y" is typed, so a placement that did nothing fails here and not as a
    // puzzling undo result.
    QCOMPARE(carets_of(tab), std::vector<Caret>{Caret::at(placed_at)});
    QTest::keyClicks(tab.view(), "y");
    tab.undo();
    QCOMPARE(QByteArray::fromStdString(text_of(tab)), after_undo);
  }

  void aReadOnlyTabRefusesEditsButCopies() {
    const QString path = write_file(dir, "c.txt", "one two\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    carets_of(tab) = {Caret::at(0)};
    // Typed while the tab is still writable, so that the undo tried later has a step it must
    // refuse to take back.
    QTest::keyClicks(tab.view(), "z");
    QCOMPARE(text_of(tab), "zone two\n");

    tab.set_read_only(true);
    QVERIFY(tab.is_read_only());
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);
    // Selects "two" in "zone two\n", so that a key, Backspace or cut that got through would
    // visibly change the text.
    carets_of(tab) = {Caret::range(5, 8)};
    QTest::keyClicks(tab.view(), "x");
    QTest::keyClick(tab.view(), Qt::Key_Backspace);
    QTest::keyClick(tab.view(), Qt::Key_Return);
    tab.cut();
    tab.paste();
    tab.undo();
    QCOMPARE(text_of(tab), "zone two\n");
    QVERIFY(dirty.isEmpty());
    tab.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));

    tab.set_read_only(false);
    QVERIFY(!tab.is_read_only());
    QTest::keyClicks(tab.view(), "x");
    // The refused edits left the selection in place, so "x" replaces "two" once the tab is
    // writable again.
    QCOMPARE(text_of(tab), "zone x\n");
  }

  void cutCopyPasteAndSelectAllThroughTheTab() {
    const QString path = write_file(dir, "d.txt", "one two\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QClipboard* clipboard = QGuiApplication::clipboard();
    carets_of(tab) = {Caret::range(4, 7)};

    tab.copy();
    QCOMPARE(clipboard->text(), QStringLiteral("two"));
    QVERIFY(!tab.is_dirty());

    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);
    tab.cut();
    QCOMPARE(text_of(tab), "one \n");
    QCOMPARE(clipboard->text(), QStringLiteral("two"));
    QCOMPARE(carets_of(tab), std::vector<Caret>{Caret::at(4)});
    QVERIFY(!dirty.isEmpty());
    QCOMPARE(dirty.last().at(0).toBool(), true);

    carets_of(tab) = {Caret::at(0)};
    tab.paste();
    QCOMPARE(text_of(tab), "twoone \n");
    QCOMPARE(carets_of(tab), std::vector<Caret>{Caret::at(3)});

    QSignalSpy moved(&tab, &EditorWidget::cursorPositionChanged);
    tab.select_all();
    // "twoone \n" is eight characters long, so the selection includes the final line break.
    QCOMPARE(carets_of(tab), std::vector<Caret>{Caret::range(0, 8)});
    QVERIFY(tab.has_selection());
    QVERIFY(!moved.isEmpty());  // the status bar follows
    QCOMPARE(moved.last(), (QList<QVariant>{2, 1}));
  }

  void theIndentFollowsTheDocumentAndTheSettings() {
    const QString path = write_file(dir, "e.txt", "a\n  b\n  c\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QCOMPARE(tab.view()->tab_width(), 2);  // guessed from the file
    carets_of(tab) = {Caret::at(0)};
    QTest::keyClick(tab.view(), Qt::Key_Tab);
    QCOMPARE(text_of(tab), "  a\n  b\n  c\n");

    kiv_app::SettingsStore& store = kiv_app::SettingsStore::instance();
    store.setValue(kiv_app::settings::kIndentAutoDetect, false);
    store.setValue(kiv_app::settings::kIndentType, QString(kiv_app::settings::kIndentTabs));
    store.setValue(kiv_app::settings::kIndentWidth, 3);
    // The open tab takes up the new settings without being reloaded.
    QCOMPARE(tab.view()->tab_width(), 3);
    carets_of(tab) = {Caret::at(0)};
    QTest::keyClick(tab.view(), Qt::Key_Tab);
    // Tab now inserts one tab character, whatever its width; the two spaces from the earlier key
    // press stay as they were.
    QCOMPARE(text_of(tab), "\t  a\n  b\n  c\n");
  }

 private:
  // Shared by all tests and removed with the test object. Tests use different file names, and the
  // data rows that share "b.txt" rewrite it each time.
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetEditingTest)
#include "EditorWidgetEditingTest.moc"
