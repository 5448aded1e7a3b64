#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/shell/Modal.h"
#include "app/view/TextView.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

using editor::encoding::TextEncoding;
using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::read_file;
using editor_tab_test::text_of;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;

// Lets a data column hold an encoding or none; it must be declared outside any namespace and
// before the first column that uses it.
Q_DECLARE_METATYPE(std::optional<TextEncoding>)

namespace {

// One lspSync as (kind, path).
using LspCall = std::pair<int, QString>;

// Leaves out the text of each message, so that whole sequences compare at a glance; tests that
// care read the third argument from the spy.
std::vector<LspCall> lsp_calls(const QSignalSpy& spy) {
  std::vector<LspCall> calls;
  for (const QList<QVariant>& call : spy) calls.emplace_back(call.at(0).toInt(), call.at(1).toString());
  return calls;
}

// Answers the "Cannot Save" box by clicking the button labelled `label`
// (the standard Cancel button for an empty label) and keeps what it saw.
struct UnmappableAnswer {
  QString label;
  QString title;
  QString text;
  // Copied out as text and role, since the box and its buttons may be gone when the test looks.
  std::vector<std::pair<QString, QMessageBox::ButtonRole>> buttons;
  bool cancel_is_default_and_escape = false;

  // Runs while the box is open. It expects a QMessageBox, records first and clicks last, and
  // returns the result of that click. A label that matches no button falls back to Cancel. The
  // button list is appended to, so one object should answer one box.
  int operator()(QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    title = box.windowTitle();
    text = box.text();
    for (QAbstractButton* button : box.buttons()) buttons.emplace_back(button->text(), box.buttonRole(button));
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    // The null check comes first: without it, a box lacking Cancel, default and escape buttons
    // would compare null with null and pass.
    cancel_is_default_and_escape = cancel != nullptr && box.defaultButton() == cancel && box.escapeButton() == cancel;
    QAbstractButton* choice = cancel;
    for (QAbstractButton* button : box.buttons())
      if (!label.isEmpty() && button->text() == label) choice = button;
    choice->click();
    return box.result();
  }
};

}  // namespace

class EditorWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir.isValid()); }

  // An untitled tab has nowhere to save to, so save() answers false even though the document is
  // clean.
  void aFreshTabHoldsAnEmptyCleanDocument() {
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.path_empty());
    QVERIFY(tab.current_path().empty());
    QVERIFY(!tab.is_dirty());
    QVERIFY(!tab.save());
    QCOMPARE(tab.current_encoding(), TextEncoding::Utf8);
    QCOMPARE(tab.current_eol(), editor::EolKind::Lf);
    QCOMPARE(tab.line_count(), 1u);
    QCOMPARE(tab.cursor_line_col(), (kiv_app::LineColumn{1, 1}));
    QVERIFY(!tab.is_read_only());

    tab.start_new_document(TextEncoding::Windows1251);
    QCOMPARE(tab.current_encoding(), TextEncoding::Windows1251);
    QVERIFY(!tab.is_dirty());
    // Watched from here on, so that choosing the encoding of a new document is not counted.
    // Changing it afterwards alters the bytes a save would write, and therefore makes the tab
    // dirty.
    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);
    tab.set_encoding(TextEncoding::Utf8);
    QCOMPARE(dirty.size(), 1);
    QCOMPARE(dirty.at(0).at(0).toBool(), true);
  }

  // No encoding means the tab chooses one itself.
  void loadAnswersItsOutcomeAndAFailureChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<TextEncoding>>("encoding");
    QTest::addColumn<int>("expected");
    QTest::newRow("decodable") << "b.txt" << std::optional<TextEncoding>() << EditorWidget::kLoaded;
    QTest::newRow("missing") << "none.txt" << std::optional<TextEncoding>() << EditorWidget::kLoadFailed;
    // "second\n" is seven bytes, which cannot be split into the two-byte units of UTF-16.
    QTest::newRow("not in the requested encoding")
        << "b.txt" << std::optional<TextEncoding>(TextEncoding::Utf16Le) << EditorWidget::kUndecodable;
  }
  // The tab holds an unsaved edit when the second load starts, so a failed load that touched
  // anything would show as lost text, a new path or a clean state.
  void loadAnswersItsOutcomeAndAFailureChangesNothing() {
    QFETCH(QString, name);
    QFETCH(std::optional<TextEncoding>, encoding);
    QFETCH(int, expected);
    const QString first = write_file(dir, "a.txt", "first\n");
    write_file(dir, "b.txt", "second\n");
    EditorWidget tab(no_plugins(), nullptr);
    // With an encoding argument load_file answers one of several outcomes, which is compared with
    // a constant; without it the answer is a plain yes or no.
    QCOMPARE(tab.load_file(fs(first), std::nullopt), EditorWidget::kLoaded);
    tab.document()->insert(0, "edit ", 1);
    // Kept to show that a failed load leaves the very same document object in place, and not an
    // equal copy.
    const editor::Document* before = tab.document();

    QCOMPARE(tab.load_file(fs(dir.filePath(name)), encoding), expected);
    if (expected == EditorWidget::kLoaded) {
      QCOMPARE(tab.current_path(), fs(dir.filePath(name)));
      QCOMPARE(text_of(tab), std::string("second\n"));
      QVERIFY(!tab.is_dirty());
      return;
    }
    QCOMPARE(tab.document(), before);
    QCOMPARE(tab.current_path(), fs(first));
    QCOMPARE(text_of(tab), std::string("edit first\n"));
    QVERIFY(tab.is_dirty());
  }

  void aReloadDecodesInTheEncodingTheFileWasOpenedWith() {
    // "Привет" in Windows-1251, which detection finds; opened as CP866 on purpose.
    const QString cyrillic = write_file(dir, "win.txt", "\xcf\xf0\xe8\xe2\xe5\xf2\n");
    const QString other = write_file(dir, "other.txt", "plain\n");
    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.load_file(fs(cyrillic), TextEncoding::Cp866), EditorWidget::kLoaded);
    const std::string as_cp866 = text_of(tab);
    // Guards the test itself: if both encodings gave the same text, the comparisons after the
    // reload would prove nothing.
    QVERIFY(as_cp866 != "Привет\n");

    // Same path and no encoding given: the earlier choice is kept instead of detecting again.
    QVERIFY(tab.load_file(fs(cyrillic)));
    QCOMPARE(tab.current_encoding(), TextEncoding::Cp866);
    QCOMPARE(text_of(tab), as_cp866);
    QVERIFY(tab.forced_encoding() == TextEncoding::Cp866);

    // Loading another path drops the forced encoding, so coming back to the first file goes
    // through detection and finds Windows-1251.
    QVERIFY(tab.load_file(fs(other)));
    QVERIFY(!tab.forced_encoding());
    QVERIFY(tab.load_file(fs(cyrillic)));
    QCOMPARE(tab.current_encoding(), TextEncoding::Windows1251);
    QCOMPARE(text_of(tab), std::string("Привет\n"));
  }

  void aFormatReaderReadsFirstAndTheCoreTakesOverWhenItFails_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<TextEncoding>>("encoding");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("text");
    // The reader turns text to upper case, which shows who read the file.
    QTest::newRow("read by the plug-in") << QByteArray("hello\n") << std::optional<TextEncoding>() << 0
                                         << QByteArray("HELLO\n");
    QTest::newRow("refused, read by the core") << QByteArray("fail here\n") << std::optional<TextEncoding>() << 0
                                               << QByteArray("fail here\n");
    QTest::newRow("not in the requested encoding")
        << QByteArray("hello\n") << std::optional<TextEncoding>(TextEncoding::Utf16Le) << 2 << QByteArray();
  }
  void aFormatReaderReadsFirstAndTheCoreTakesOverWhenItFails() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<TextEncoding>, encoding);
    QFETCH(int, expected);
    QFETCH(QByteArray, text);
    // Declared before the tab so that it is destroyed after it; the tab keeps using the plug-ins
    // while it lives.
    editor::PluginManager plugins;
    QVERIFY(plugins.load_one(KIV_TEST_READER_PLUGIN) != nullptr);
    const QString path = write_file(dir, "x.tpr", bytes);
    EditorWidget tab(plugins, nullptr);
    QCOMPARE(tab.load_file(fs(path), encoding), expected);
    // The tab was fresh, so after a refused load it must still have no path.
    if (expected != EditorWidget::kLoaded) {
      QVERIFY(tab.path_empty());
      return;
    }
    QCOMPARE(QByteArray::fromStdString(text_of(tab)), text);
    // Holds in both successful rows: the language belongs to the format even when the core had to
    // read the text.
    QCOMPARE(tab.document()->language(), std::string("tpr"));
    QCOMPARE(tab.current_path(), fs(path));
    QVERIFY(!tab.is_dirty());
  }

  // The kinds are compared as plain numbers, 0 for an open and 2 for a close.
  void theLanguageServerHearsOfOpensAndCloses() {
    const QString a = write_file(dir, "a.txt", "a\n");
    const QString b = write_file(dir, "b.txt", "b\n");
    const QString big = write_file(dir, "big.log", editor_tab_test::numbered_lines(editor::kLargeTextBytes));
    auto tab = std::make_unique<EditorWidget>(no_plugins(), nullptr);
    QSignalSpy sync(tab.get(), &EditorWidget::lspSync);
    QVERIFY(tab->load_file(fs(a)));
    QCOMPARE(lsp_calls(sync), (std::vector<LspCall>{{0, a}}));
    QCOMPARE(sync.at(0).at(2).toString(), QStringLiteral("a\n"));
    // Reloading the same file counts as a close followed by an open, so the server gets the text
    // anew.
    QVERIFY(tab->load_file(fs(a)));
    QVERIFY(tab->load_file(fs(b)));
    // A large document is never copied whole for the server; its close is told.
    QVERIFY(tab->load_file(fs(big)));
    // The last close is sent during destruction; the spy outlives the tab and records it.
    tab.reset();
    // Traced: loading a opens it, the reload closes and opens it, b closes a and opens b, big
    // closes b without an open of its own, and the end closes big.
    QCOMPARE(lsp_calls(sync), (std::vector<LspCall>{{0, a}, {2, a}, {0, a}, {2, a}, {0, b}, {2, b}, {2, big}}));
    for (const QList<QVariant>& call : sync)
      if (call.at(0).toInt() == EditorWidget::kLspClosed) QVERIFY(call.at(2).toString().isEmpty());

    auto untitled = std::make_unique<EditorWidget>(no_plugins(), nullptr);
    // A tab that had no path has nothing to close.
    QSignalSpy untitled_sync(untitled.get(), &EditorWidget::lspSync);
    untitled.reset();
    QCOMPARE(untitled_sync.size(), 0);
  }

  void aLargeFileLoadsUnderTheWaitCursor() {
    const QString small = write_file(dir, "small.log", "small\n");
    const QString big = write_file(dir, "big.log", editor_tab_test::numbered_lines(EditorWidget::kBusyLoadBytes));
    EditorWidget tab(no_plugins(), nullptr);
    QStringList messages;
    // Stays empty if the message arrives while no override cursor is set, so it also proves that
    // the cursor changes before the message is sent.
    std::optional<Qt::CursorShape> cursor_at_message;
    connect(&tab, &EditorWidget::statusMessage, &tab, [&](const QString& text) {
      messages << text;
      if (const QCursor* cursor = QGuiApplication::overrideCursor()) cursor_at_message = cursor->shape();
    });
    // Below the size limit there must be neither message nor delay to announce.
    QVERIFY(tab.load_file(fs(small)));
    QVERIFY(messages.isEmpty());

    QVERIFY(tab.load_file(fs(big)));
    QCOMPARE(messages, QStringList{QStringLiteral("Opening big.log…")});
    QVERIFY(cursor_at_message == Qt::WaitCursor);
    // No override may remain, otherwise the whole application would keep showing the wait cursor.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    // Whatever throws inside a load: logged, answered as a failure, and the
    // cursor comes back.
    connect(&tab, &EditorWidget::statusMessage, &tab, [](const QString&) { throw std::runtime_error("boom"); });
    // The warning must appear exactly like this: Qt Test fails the function if an expected message
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, "EditorWidget::load_file failed: boom");
    QCOMPARE(tab.load_file(fs(big), std::nullopt), EditorWidget::kLoadFailed);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    // The tab still shows the file from the successful load before.
    QCOMPARE(tab.current_path(), fs(big));
  }

  void aRawCodePageDocumentCannotBeReEncoded() {
    // The size is what matters: a file this long is kept as raw code-page bytes, which makes it
    // read-only and rules out conversion. The same bytes in a small file are decoded and can be
    // both edited and converted.
    const QString huge = editor_tab_test::sparse_file(dir, "huge.txt", editor::kHugeSliceBytes, "\xcf\xf0\xe8\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(huge), TextEncoding::Windows1251) == EditorWidget::kLoaded);
    QVERIFY(tab.document()->raw_bytes());
    QVERIFY(tab.document()->read_only());
    QVERIFY(tab.is_read_only());
    QVERIFY(!tab.can_convert_encoding());

    const QString small = write_file(dir, "small.txt", "\xcf\xf0\xe8\n");
    QVERIFY(tab.load_file(fs(small), TextEncoding::Windows1251) == EditorWidget::kLoaded);
    QVERIFY(tab.can_convert_encoding());
    QVERIFY(!tab.is_read_only());
  }

  void saveAsTellsOfANewPathOnly_data() {
    QTest::addColumn<bool>("own_path");
    QTest::newRow("own path") << true;
    QTest::newRow("another path") << false;
  }
  // Saving to the tab's own path must not announce a path change, while saving elsewhere announces
  // it once and moves the tab to the new file.
  void saveAsTellsOfANewPathOnly() {
    QFETCH(bool, own_path);
    const QString path = write_file(dir, "a.txt", "text\n");
    const QString target = own_path ? path : dir.filePath("copy.txt");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    tab.document()->insert(0, "more ", 1);
    // Both spies start after the edit, so the one dirty signal they see is the save clearing the
    // state.
    QSignalSpy path_changed(&tab, &EditorWidget::pathChanged);
    QSignalSpy dirty(&tab, &EditorWidget::dirtyChanged);

    QVERIFY(tab.save_as(fs(target)));
    QCOMPARE(path_changed.size(), own_path ? 0 : 1);
    QCOMPARE(dirty.size(), 1);
    QCOMPARE(dirty.at(0).at(0).toBool(), false);
    QCOMPARE(read_file(target), QByteArray("more text\n"));
    QCOMPARE(tab.current_path(), fs(target));
    QVERIFY(!tab.last_save_cancelled());
    QVERIFY(!tab.is_dirty());
  }

  void theCannotSaveQuestionNamesTheCharacter_data() {
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QString>("text");
    QTest::newRow("a character") << QByteArray("é")
                                 << QStringLiteral("The character “é” (U+00E9) on line 2 cannot be written in Windows-1251.");
    // 0xFF does not occur in valid UTF-8, so there is no character to name and the message falls
    // back to the byte.
    QTest::newRow("a stray byte") << QByteArray("\xff")
                                  << QStringLiteral("The byte 0xFF on line 2 cannot be written in Windows-1251.");
  }
  void theCannotSaveQuestionNamesTheCharacter() {
    QFETCH(QByteArray, inserted);
    QFETCH(QString, text);
    const QString path = write_file(dir, "a.txt", "\xcf\xf0\xe8\n\xe2\xe5\xf2\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path), TextEncoding::Windows1251) == EditorWidget::kLoaded);
    tab.document()->insert(tab.document()->table().offset_of_line(1) + 2, inserted.toStdString(), 1);
    UnmappableAnswer answer;
    // Passed by reference, because a copy would keep what it saw to itself. The previous answerer
    // is put back before the answer is examined, as a failed check leaves the function at once.
    auto previous = kiv_app::modal::set_answerer(std::ref(answer));
    QVERIFY(!tab.save());
    kiv_app::modal::set_answerer(std::move(previous));

    QCOMPARE(answer.title, QStringLiteral("Cannot Save"));
    QCOMPARE(answer.text, text);
    // A label that is not there gives InvalidRole, so a missing button fails the compare with its
    // expected role.
    const auto role_of = [&](const QString& label) {
      for (const auto& [button, role] : answer.buttons)
        if (button == label) return role;
      return QMessageBox::InvalidRole;
    };
    // The third button is Cancel, checked through the flag below because its label is not fixed by
    // the test.
    QCOMPARE(answer.buttons.size(), std::size_t{3});
    QCOMPARE(role_of("Save as UTF-8"), QMessageBox::AcceptRole);
    QCOMPARE(role_of("Go to Character"), QMessageBox::ActionRole);
    QVERIFY(answer.cancel_is_default_and_escape);
    QVERIFY(tab.last_save_cancelled());
  }

  void theAnswerToCannotSaveDecides_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("saved");
    QTest::newRow("go to character") << QStringLiteral("Go to Character") << false;
    QTest::newRow("save as UTF-8") << QStringLiteral("Save as UTF-8") << true;
    QTest::newRow("cancel") << QString() << false;
  }
  // Only saving as UTF-8 lets save() succeed. The other answers count as cancelled and must leave
  // the file on disk byte for byte as it was.
  void theAnswerToCannotSaveDecides() {
    QFETCH(QString, label);
    QFETCH(bool, saved);
    const QByteArray original("\xcf\xf0\xe8\n\xe2\xe5\xf2\n");
    const QString path = write_file(dir, "a.txt", original);
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path), TextEncoding::Windows1251) == EditorWidget::kLoaded);
    // The first line is three two-byte letters and a break, 7 bytes, so this is 7 + 2 = 9.
    const std::uint64_t at = tab.document()->table().offset_of_line(1) + 2;
    tab.document()->insert(at, "é", 1);
    UnmappableAnswer answer;
    answer.label = label;
    auto previous = kiv_app::modal::set_answerer(std::ref(answer));
    QCOMPARE(tab.save(), saved);
    kiv_app::modal::set_answerer(std::move(previous));

    QCOMPARE(tab.last_save_cancelled(), !saved);
    if (saved) {
      // The whole file is rewritten in UTF-8, not just the added character, and the tab takes on
      // that encoding for later saves.
      QCOMPARE(read_file(path), QByteArray("При\nвéет\n"));
      QCOMPARE(tab.current_encoding(), TextEncoding::Utf8);
      return;
    }
    QCOMPARE(read_file(path), original);
    const kiv_app::Caret& caret = tab.view()->carets().primary();
    if (label == "Go to Character") {
      // The caret lands in front of the offending character without selecting it.
      QCOMPARE(caret.position, at);
      QVERIFY(!caret.has_selection());
    }
  }

  // The column goes in as UTF-16 units and the expected offset comes out in bytes.
  void revealPositionCountsUtf16UnitsOfTheVisibleLine_data() {
    QTest::addColumn<unsigned>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("offset");  // in the line
    // Line 0 "abc", line 1 "é€😀x" (2, 3 and 4 bytes; the emoji is a pair),
    // line 2 "tab" and two controls before the break, line 3 "end".
    QTest::newRow("inside") << 0u << 1 << 1;
    QTest::newRow("past the end stops before the break") << 0u << 99 << 3;
    QTest::newRow("negative is the start") << 0u << -5 << 0;
    QTest::newRow("after a two-byte character") << 1u << 1 << 2;
    QTest::newRow("after a three-byte character") << 1u << 2 << 5;
    // The emoji occupies columns 2 to 4, so column 3 would split it. The caret stops at byte 5,
    // where the emoji starts; column 4 is past it, at 5 + 4 = 9.
    QTest::newRow("inside a pair stops before it") << 1u << 3 << 5;
    QTest::newRow("after a pair") << 1u << 4 << 9;
    QTest::newRow("past a line of wide characters") << 1u << 9 << 10;
    // The line holds five bytes before its break, but the tab and the control at its end do not
    // count, which leaves 3.
    QTest::newRow("trailing controls are not visible") << 2u << 9 << 3;
    QTest::newRow("last line without a break") << 3u << 9 << 3;
  }
  void revealPositionCountsUtf16UnitsOfTheVisibleLine() {
    QFETCH(unsigned, line);
    QFETCH(int, column);
    QFETCH(int, offset);
    const QString path = write_file(dir, "a.txt", "abc\né€😀x\ntab\t\x01\nend");
    EditorWidget tab(no_plugins(), nullptr);
    tab.resize(400, 300);
    QVERIFY(tab.load_file(fs(path)));
    tab.reveal_position(line, column, 0);
    const kiv_app::Caret& caret = tab.view()->carets().primary();
    // The row's offset is relative to its line, so the line's start is added.
    QCOMPARE(caret.position, tab.document()->table().offset_of_line(line) + static_cast<std::uint64_t>(offset));
    QVERIFY(!caret.has_selection());
  }

  void jumpToLineKeepsTheOtherCaretsButOneAtTheTarget() {
    const QString path = write_file(dir, "a.txt", "zero\none\ntwo\nthree\nfour\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    // "zero\n" and "one\n" take 5 + 4 bytes, so the target is 9.
    const std::uint64_t target = tab.document()->table().offset_of_line(2);
    kiv_app::CaretSet& carets = tab.view()->carets();
    // The first caret carries a selection and is the one that jumps. Another already waits at the
    // target, and the ones at 5 and 20 are elsewhere.
    carets.carets = {kiv_app::Caret::range(0, 2), kiv_app::Caret::at(5), kiv_app::Caret::at(target),
                     kiv_app::Caret::at(20)};
    QSignalSpy moved(&tab, &EditorWidget::cursorPositionChanged);
    tab.jump_to_line(2);
    QCOMPARE(tab.cursor_line_col(), (kiv_app::LineColumn{3, 1}));
    // Checked before last(), which needs a non-empty list.
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.last(), (QList<QVariant>{3, 1}));
    // The moved caret absorbs the one it meets at 9 and loses its selection. It stays first in the
    // list although 5 is smaller, so the list is not sorted by position.
    QCOMPARE(carets.carets, (std::vector<kiv_app::Caret>{kiv_app::Caret::at(target), kiv_app::Caret::at(5),
                                                        kiv_app::Caret::at(20)}));
    QVERIFY(!tab.has_selection());
  }

 private:
  // Shared by the tests and removed with this object. Names such as a.txt are reused, so each test
  // writes its files before loading them.
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetTest)
#include "EditorWidgetTest.moc"
