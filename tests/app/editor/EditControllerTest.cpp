// The editing controller over a real document and caret set: grouping into
// undo steps, bracket pairing, deletion, line breaks and tabs, the
// clipboard, undo of carets, read-only, the programmatic edits, the breaks
// of inserted text, and indentation detection.
#include "AppTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include "app/editor/EditController.h"
#include "app/editor/LineColumn.h"
#include "editor/document/Document.h"

using kiv_app::Caret;
using kiv_app::CaretSet;
using kiv_app::EditController;
using kiv_app::IndentStyle;

namespace {

constexpr char kCaretMark = '|';

// A document, its carets and a controller over both. Texts are written with
// '|' where a caret stands.
struct Editing {
  // The order of the members matters: the controller takes the addresses of the document and the
  // carets, so both are declared before it and are destroyed after it.
  editor::Document document;
  CaretSet carets;
  EditController controller{&document, &carets};

  explicit Editing(const std::string& marked = "|") { set(marked); }

  // Replaces text and carets together. Each caret gets the number of text bytes collected so far,
  // marks not counted: "|ab|" gives the text "ab" with carets at 0 and 2. Text without a mark gets
  // one default caret. The undo counts in the tests rely on this call leaving no undo step behind.
  void set(const std::string& marked) {
    std::string text;
    std::vector<Caret> list;
    for (const char c : marked) {
      if (c == kCaretMark) {
        list.push_back(Caret::at(text.size()));
      } else {
        text += c;
      }
    }
    document.replace_all(text);
    carets.carets = list.empty() ? std::vector<Caret>{Caret{}} : list;
    // The pointer is the same as before, but the call is still needed: it makes the controller
    // look at the new text, and the indentation tests expect a fresh detection from it.
    controller.set_document(&document);
  }

  QByteArray text() const { return QByteArray::fromStdString(document.table().substr(0, document.table().size())); }

  // The text with '|' at every caret position.
  QByteArray marked() const {
    QByteArray out = text();
    // Goes from the last caret to the first, so that an inserted mark does not shift the positions
    // still to be marked. With carets 0 and 2 in "ab", the mark at 2 goes in first, then the one
    // at 0. This needs the carets in ascending order.
    for (auto it = carets.carets.rbegin(); it != carets.carets.rend(); ++it) {
      out.insert(static_cast<qsizetype>(it->position), kCaretMark);
    }
    return out;
  }

  // Counts by undoing everything directly on the document, past the controller. The document is
  // left in its oldest state, so checks of the text come before this call, and a test that goes on
  // afterwards calls set() first.
  int undo_steps() {
    int steps = 0;
    while (document.undo()) ++steps;
    return steps;
  }

  // Sends one type_text call per UTF-16 unit, as separate key presses would, so that grouping and
  // bracket pairing see each character alone. A single type_text call with the whole string stands
  // for committed text instead.
  void type_each(const QString& keys) {
    for (const QChar key : keys) controller.type_text(QString(key));
  }
};

// A raw document (the file's own bytes and CRLF breaks): UTF-8 files of
// this size and more are mapped as they are.
constexpr std::uint64_t kRawBytes = editor::kLargeTextBytes;

// Lines of the raw documents, each followed by the file's break.
constexpr char kRawLine[] = "line of the raw document";

// Writes whole lines until the size limit is reached, so the file ends with a complete break and
// exceeds the limit by less than one line. Binary mode keeps the platform from translating the
// "\n" in a CRLF break.
void write_raw_file(const QString& path, const std::string& line_break) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  const std::string line = kRawLine + line_break;
  for (std::uint64_t written = 0; written < kRawBytes; written += line.size()) out << line;
}

}  // namespace

// Each test function builds its own Editing, so documents and carets are never shared. What is
// shared are the two large files, which are written once and then just loaded, and the system
// clipboard, which a test fills itself before it pastes.
class EditControllerTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString crlf_path_;
  QString cr_path_;

  // The raw CRLF or CR document, one caret at 0.
  void load_raw(Editing& editing, editor::EolKind kind) {
    QVERIFY(editing.document.load((kind == editor::EolKind::Crlf ? crlf_path_ : cr_path_).toStdString()));
    // Checks the precondition of the raw tests: if the file had been converted on loading, they
    // would no longer exercise a document that keeps CRLF or CR breaks.
    QVERIFY(editing.document.raw_bytes());
    QCOMPARE(editing.document.eol(), kind);
    // The carets live outside the document, so loading does not place them. They are reset before
    // the controller is pointed at the new content.
    editing.carets.reset_to(0);
    editing.controller.set_document(&editing.document);
  }

 private slots:
  // Qt Test runs this once before the first test function, which keeps the cost of writing two
  // files of the large-text size out of the single tests.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    crlf_path_ = dir_.filePath("crlf.txt");
    write_raw_file(crlf_path_, "\r\n");
    cr_path_ = dir_.filePath("cr.txt");
    write_raw_file(cr_path_, "\r");
  }

  // "ab cd" takes three steps: "ab", the space and "cd". The Cyrillic word shows that letters of
  // more than one byte extend a run too, while punctuation marks do not join each other.
  void typingRunsOfWordCharactersShareAnUndoStep_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("steps");
    QTest::newRow("one word") << "abcd" << 1;
    QTest::newRow("word, space, word") << "ab cd" << 3;
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("жук") << 1;
    QTest::newRow("punctuation each its own") << ".,;" << 3;
  }
  void typingRunsOfWordCharactersShareAnUndoStep() {
    QFETCH(QString, keys);
    QFETCH(int, steps);
    Editing editing;
    editing.type_each(keys);
    QCOMPARE(QString::fromUtf8(editing.text()), keys);
    QCOMPARE(editing.undo_steps(), steps);
  }

  void deletionsGroupAndCaretMovesEndARun() {
    Editing editing("abcdef ghij|");
    // Two backspaces leave "abcdef gh" as the first step. The word deletion leaves "abcdef " and
    // the last backspace removes the space, both in the second step.
    editing.controller.backspace();
    editing.controller.backspace();
    editing.controller.delete_word_backward();  // a new group; backspaces after it join it
    editing.controller.backspace();
    QCOMPARE(editing.text(), "abcdef");
    QCOMPARE(editing.undo_steps(), 2);

    editing.set("ab|");
    editing.controller.type_text("c");
    // "c" and "d" are word characters and would share a step if typed in a row. The reported caret
    // move between them ends the run, hence two steps.
    editing.controller.on_caret_moved_externally();
    editing.controller.type_text("d");
    QCOMPARE(editing.undo_steps(), 2);

    editing.set("ab|cd");
    editing.controller.delete_forward();
    editing.controller.delete_forward();
    editing.controller.backspace();  // another kind: a new step
    QCOMPARE(editing.undo_steps(), 2);
  }

  // Whether a quote pairs depends on the character before the caret: after a letter or digit it
  // stays single, as in an apostrophe, and at the start or after a space it pairs. A closer is
  // typed over just when the same closer stands at the caret, so ")" before "x" is inserted.
  void bracketsPairAndClosersAreTypedOver_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::newRow("paren pairs") << "|" << "(" << "(|)";
    QTest::newRow("closer typed over") << "|" << "()" << "()|";
    QTest::newRow("braces nest") << "|" << "{[" << "{[|]}";
    QTest::newRow("closer not at caret is typed") << "|x" << ")" << ")|x";
    QTest::newRow("quote after a letter is one") << "a|" << "\"" << "a\"|";
    QTest::newRow("quote after a space pairs") << "a |" << "\"" << "a \"|\"";
    QTest::newRow("quote at the start pairs") << "|" << "'" << "'|'";
    QTest::newRow("apostrophe after a digit") << "9|" << "'" << "9'|";
    QTest::newRow("no angle pairs") << "|" << "<`" << "<`|";
    QTest::newRow("one caret each") << "|;|" << "(" << "(|);(|)";
  }
  void bracketsPairAndClosersAreTypedOver() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    Editing editing(before.toStdString());
    editing.type_each(keys);
    QCOMPARE(QString::fromUtf8(editing.marked()), after);
  }

  void bracketEnclosesASelectionAndKeepsItSelected() {
    for (const bool backward : {false, true}) {
      Editing editing("x word y");
      editing.carets.carets = {backward ? Caret::range(6, 2) : Caret::range(2, 6)};
      editing.controller.type_text("[");
      QCOMPARE(editing.text(), "x [word] y");
      // The opener shifts the selection by one byte, from 2..6 to 3..7. The result runs forward
      // even when the selection was made backward, so both passes of the loop expect the same
      // caret.
      QCOMPARE(editing.carets.primary(), Caret::range(3, 7));
      editing.controller.type_text("\"");  // pairs after the opener, either orientation
      QCOMPARE(editing.text(), "x [\"word\"] y");
      QCOMPARE(editing.carets.primary(), Caret::range(4, 8));
    }
    // A character that does not pair replaces the selection instead of enclosing it.
    Editing replacing("x word");
    replacing.carets.carets = {Caret::range(2, 6)};
    replacing.controller.type_text("z");
    QCOMPARE(replacing.marked(), "x z|");
  }

  // A pair goes as a whole only when it is empty; an opener before a letter goes alone. In
  // malformed UTF-8, where no lead byte is found within the four bytes a character can have, or
  // before offset 0 is reached, exactly one byte is erased.
  void backspaceErasesOneCodePointOrAnEmptyPair_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty pair") << QByteArray("x(|)y") << QByteArray("x|y");
    QTest::newRow("opener before a letter") << QByteArray("(|a") << QByteArray("|a");
    QTest::newRow("empty quotes") << QByteArray("\"|\"") << QByteArray("|");
    QTest::newRow("2-byte character") << QByteArray("a\xC3\xA9|") << QByteArray("a|");
    QTest::newRow("4-byte character") << QByteArray("a\xF0\x9F\x98\x80|") << QByteArray("a|");
    QTest::newRow("four stray continuation bytes") << QByteArray("a\x80\x80\x80\x80|") << QByteArray("a\x80\x80\x80|");
    QTest::newRow("continuation bytes at the start") << QByteArray("\x80\x80|") << QByteArray("\x80|");
    QTest::newRow("offset 0") << QByteArray("|ab") << QByteArray("|ab");
  }
  void backspaceErasesOneCodePointOrAnEmptyPair() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Editing editing(before.toStdString());
    editing.controller.backspace();
    QCOMPARE(editing.marked(), after);
  }

  void deleteForwardErasesTheCodePointAtTheCaret_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("ASCII") << QByteArray("a|bc") << QByteArray("a|c");
    QTest::newRow("3-byte character") << QByteArray("|\xE2\x82\xAC!") << QByteArray("|!");
    // The lead byte 0xF0 announces four bytes but only two are left. Both go, and the deletion
    // ends at the end of the document.
    QTest::newRow("cut-off lead at the end") << QByteArray("a|\xF0\x9F") << QByteArray("a|");
    QTest::newRow("end of document") << QByteArray("ab|") << QByteArray("ab|");
  }
  void deleteForwardErasesTheCodePointAtTheCaret() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Editing editing(before.toStdString());
    editing.controller.delete_forward();
    QCOMPARE(editing.marked(), after);
  }

  // A deletion takes the spaces next to the caret first and then the run of other characters
  // behind them, so "a word  |" becomes "a |". Punctuation belongs to that run. A line feed stops
  // both parts, so a caret right beside one deletes nothing in that direction.
  void wordDeletionStopsAtLineFeeds_data() {
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("back: word and two spaces") << true << "a word  |" << "a |";
    QTest::newRow("back: punctuation is a word") << true << "x foo.bar(|" << "x |";
    QTest::newRow("back: at a line start") << true << "ab\n|cd" << "ab\n|cd";
    QTest::newRow("back: spaces after a line feed") << true << "ab\n  |" << "ab\n|";
    QTest::newRow("forward: spaces and word") << false << "|  word x" << "| x";
    QTest::newRow("forward: before a line feed") << false << "ab|\ncd" << "ab|\ncd";
    QTest::newRow("forward: spaces to the end") << false << "ab|  " << "ab|";
  }
  void wordDeletionStopsAtLineFeeds() {
    QFETCH(bool, backward);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Editing editing(before.toStdString());
    backward ? editing.controller.delete_word_backward() : editing.controller.delete_word_forward();
    QCOMPARE(QString::fromUtf8(editing.marked()), after);
  }

  // The copied indentation ends at the caret. In "  |  ab" only the two spaces before it are
  // copied, and the two behind it move down with the text, so "ab" keeps its column. Tabs and
  // spaces are copied as they are, and an opening bracket adds no level.
  void newlineCopiesTheIndentationUpToTheCaret_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("at the line end") << "    ab|" << "    ab\n    |";
    QTest::newRow("inside the indentation") << "  |  ab" << "  \n  |  ab";
    QTest::newRow("tabs and spaces") << "x\n\t ab|" << "x\n\t ab\n\t |";
    QTest::newRow("no extra indent after an opener") << "f(|" << "f(\n|";
  }
  void newlineCopiesTheIndentationUpToTheCaret() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    Editing editing(before.toStdString());
    editing.controller.insert_newline();
    QCOMPARE(QString::fromUtf8(editing.marked()), after);
  }

  void newlineInARawDocumentInsertsItsBreak() {
    for (const auto& [kind, line_break] : {std::pair{editor::EolKind::Crlf, "\r\n"}, std::pair{editor::EolKind::Cr, "\r"}}) {
      Editing editing;
      load_raw(editing, kind);
      // Offset 4 lies right behind "line", so the document must then begin with "line", its own
      // break and " of". Only that many bytes are read back, since the document is large.
      editing.carets.reset_to(4);
      editing.controller.insert_newline();
      const QByteArray expected = QByteArray("line") + line_break + " of";
      QCOMPARE(QByteArray::fromStdString(editing.document.table().substr(0, expected.size())), expected);
    }
  }

  // The spaces fill up to the next multiple of 4. Column 6 needs two, and column 8 is already a
  // stop and gets four. In "a\tb" the tab reaches column 4 and "b" ends at 5, so three are needed.
  // Columns start anew on each line.
  void tabInsertsSpacesToTheNextStop_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("column 6") << "abcdef|" << "abcdef  |";
    QTest::newRow("column 8") << "abcdefgh|" << "abcdefgh    |";
    QTest::newRow("after a tab") << "a\tb|" << "a\tb   |";
    QTest::newRow("second line") << "x\nab|" << "x\nab  |";
  }
  void tabInsertsSpacesToTheNextStop() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    Editing editing(before.toStdString());
    // With false as the first argument the given style holds whatever the text contains. Detection
    // would choose tabs here, since none of these texts has an indented line.
    editing.controller.apply_indent_config(false, IndentStyle::TabBehavior::Spaces, 4);
    editing.controller.insert_tab();
    QCOMPARE(QString::fromUtf8(editing.marked()), after);

    editing.controller.apply_indent_config(false, IndentStyle::TabBehavior::Tabs, 4);
    // Restores the text changed by the first half. The configured style has to outlast this,
    // although set() hands the document to the controller again.
    editing.set(before.toStdString());
    editing.controller.insert_tab();
    QCOMPARE(QString::fromUtf8(editing.marked()), QString(before).replace("|", "\t|"));
  }

  void copyCutAndPasteWorkOnEveryCaret() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Editing editing("one\ntwo\nthree");
    // A caret without a selection copies its whole line with the break: offset 5 lies in "two".
    editing.carets.carets = {Caret::at(5)};
    editing.controller.copy();
    QCOMPARE(clipboard->text(), "two\n");
    editing.carets.carets = {Caret::at(9)};
    editing.controller.copy();
    QCOMPARE(clipboard->text(), "three");  // the last line has no break

    QSignalSpy edited(&editing.controller, &EditController::edited);
    editing.carets.carets = {Caret::at(1)};
    // Without a selection, cut copies the line but deletes nothing. It still emits edited, and is
    // the first of the two signals counted further down.
    editing.controller.cut();
    QCOMPARE(clipboard->text(), "one\n");
    QCOMPARE(editing.text(), "one\ntwo\nthree");

    // Once there is a selection, the bare caret at 5 adds nothing to the clipboard. The two
    // selected pieces are joined by a line feed, and the cut moves that caret from 5 to 2, since
    // three bytes before it are gone.
    editing.carets.carets = {Caret::range(0, 3), Caret::at(5), Caret::range(8, 10)};
    editing.controller.copy();
    QCOMPARE(clipboard->text(), "one\nth");
    editing.controller.cut();
    QCOMPARE(editing.marked(), "|\nt|wo\n|ree");
    QCOMPARE(edited.count(), 2);

    // Three lines meet three carets, so each caret gets one line. Further down the same three
    // lines meet two carets, and each of those gets the whole text.
    clipboard->setText("A\nB\nC");
    editing.controller.paste();
    QCOMPARE(editing.marked(), "A|\ntB|wo\nC|ree");
    editing.set("|x|");
    editing.controller.paste();
    QCOMPARE(editing.marked(), "A\nB\nC|xA\nB\nC|");

    clipboard->clear();
    edited.clear();
    editing.controller.paste();
    QCOMPARE(edited.count(), 0);
    // The one step is the paste into "|x|": the earlier edits went with set(), and pasting the
    // empty clipboard added none.
    QCOMPARE(editing.undo_steps(), 1);
  }

  void pasteDistributesLinesByCaretOrder() {
    // The carets' order before the edit decides, not their positions.
    Editing editing("a\nb\nc");
    // The caret at 5 is listed first and gets "1", the one at 1 gets "2" and the one at 3 gets
    // "3". The clipboard's CRLF breaks only separate the lines, and no "\r" reaches the text.
    editing.carets.carets = {Caret::at(5), Caret::at(1), Caret::at(3)};
    QGuiApplication::clipboard()->setText("1\r\n2\r\n3");
    editing.controller.paste();
    QCOMPARE(editing.text(), "a2\nb3\nc1");
  }

  void editsAtManyCaretsShiftTheCaretsBehind() {
    Editing editing("|ab|cd|ef|");
    // "xé" is three bytes in UTF-8, and each caret also moves by what was inserted before it: the
    // carets 0, 2, 4 and 6 end at 3, 8, 13 and 18. One backspace then removes one character at
    // each caret, so two restore the text.
    editing.controller.type_text(QString::fromUtf8("xé"));
    QCOMPARE(editing.marked(), "x\xC3\xA9|abx\xC3\xA9|cdx\xC3\xA9|efx\xC3\xA9|");
    editing.controller.backspace();
    editing.controller.backspace();
    QCOMPARE(editing.marked(), "|ab|cd|ef|");
    editing.carets.carets = {Caret::range(1, 2), Caret::range(5, 4)};
    // Plants values that the edit has to drop: afterwards both fields must be -1 at each caret.
    editing.carets.carets.front().preferred_column = 7;
    editing.carets.carets.front().preferred_x = 40.f;
    editing.controller.insert_newline();
    QCOMPARE(editing.marked(), "a\n|cd\n|f");
    for (const Caret& caret : editing.carets.carets) {
      QCOMPARE(caret.preferred_column, -1);
      QCOMPARE(caret.preferred_x, -1.f);
    }
  }

  void undoAndRedoRestoreTheCarets() {
    Editing editing("|ab|");
    QSignalSpy edited(&editing.controller, &EditController::edited);
    QSignalSpy jumped(&editing.controller, &EditController::view_jumped);
    editing.controller.type_text("x");
    editing.carets.reset_to(1);
    editing.controller.on_caret_moved_externally();
    editing.controller.delete_forward();
    QCOMPARE(editing.marked(), "x|bx");

    // Each undo brings back the carets from before its group: first the single caret at 1, then
    // the two carets that typed "x".
    editing.controller.undo();
    QCOMPARE(editing.marked(), "x|abx");
    editing.controller.undo();
    QCOMPARE(editing.marked(), "|ab|");
    QCOMPARE(editing.controller.current_group(), 0u);
    QCOMPARE(jumped.count(), 2);
    editing.controller.undo();  // nothing left: no signal
    QCOMPARE(jumped.count(), 2);

    editing.controller.redo();  // the carets current when it was undone
    QCOMPARE(editing.marked(), "x|abx");
    editing.controller.redo();
    QCOMPARE(editing.marked(), "x|bx");
    // Two edits, two undos and two redos make six. The third undo found nothing and emitted
    // neither signal.
    QCOMPARE(edited.count(), 6);

    // A group that changed nothing (delete at the end) saved carets that
    // lie past the end once the text before them is undone.
    editing.set("abc|");
    editing.controller.type_text("d");
    editing.controller.delete_forward();
    editing.controller.undo();
    // The caret saved with the empty deletion was at 4, behind "d". The text is only three bytes
    // long after the undo, so the caret has to be held at 3.
    QCOMPARE(editing.marked(), "abc|");
  }

  void readOnlyRefusesEveryEditSilently() {
    Editing editing("a|b");
    editing.carets.carets = {Caret::range(0, 2)};
    // Typing and undoing leaves a step that redo could apply, so the refused redo below is a real
    // test. The undo also restores the selection 0..2, which the copy at the end relies on.
    editing.controller.type_text("z");
    editing.controller.undo();
    editing.controller.set_read_only(true);
    QSignalSpy edited(&editing.controller, &EditController::edited);
    QSignalSpy jumped(&editing.controller, &EditController::view_jumped);
    QGuiApplication::clipboard()->setText("pasted");
    EditController& c = editing.controller;
    c.type_text("x");
    c.backspace();
    c.delete_forward();
    c.delete_word_backward();
    c.delete_word_forward();
    c.insert_newline();
    c.insert_tab();
    c.cut();
    c.paste();
    c.redo();
    c.undo();
    c.paste_text_at(0, "x");
    c.replace_primary(0, 1, "x");
    c.replace_ranges({{0, 1}}, "x");
    c.replace_ranges_cased({{0, 1}}, {"x"});
    c.move_text(0, 1, 2, "a");
    QCOMPARE(editing.text(), "ab");
    QCOMPARE(edited.count(), 0);
    QCOMPARE(jumped.count(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), "pasted");  // cut did not copy

    // Copying and selecting change no text, so they still work in read-only mode.
    c.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), "ab");
    editing.carets.reset_to(1);
    c.select_all();
    QCOMPARE(editing.carets.carets, std::vector<Caret>{Caret::range(0, 2)});
  }

  void commandsWithoutDocumentOrCaretsDoNothing() {
    CaretSet carets;
    EditController no_document(nullptr, &carets);
    QSignalSpy edited(&no_document, &EditController::edited);
    no_document.type_text("x");
    no_document.paste_text_at(0, "x");
    no_document.undo();
    no_document.select_all();
    QCOMPARE(edited.count(), 0);

    editor::Document document;
    document.replace_all("ab");
    EditController no_carets(&document, nullptr);
    QSignalSpy edited_too(&no_carets, &EditController::edited);
    no_carets.type_text("x");
    no_carets.replace_primary(0, 1, "x");
    QCOMPARE(edited_too.count(), 0);
    // The target offset is an argument, so the edit needs the document alone: "ab" becomes "axb".
    // The move then takes the "a" from 0 to the end at 3, which gives "xba".
    no_carets.paste_text_at(1, "x");  // needs no carets
    no_carets.move_text(0, 1, 3, "a");
    QCOMPARE(document.table().substr(0, 3), std::string("xba"));
    QCOMPARE(edited_too.count(), 2);
  }

  void insertedBreaksBecomeTheDocumentsOwn_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("into");
    QTest::addColumn<QByteArray>("inserted");
    for (const QString how : {"paste", "drop", "commit"}) {
      for (const QString text : {"a\r\nb", "a\rb", "a\nb"}) {
        // Percent-encoding makes the breaks visible in the row names, for instance "a%0D%0Ab". The
        // result is passed to addRow as an argument, not as part of the format, so its percent
        // signs are not interpreted.
        const QByteArray shown = text.toUtf8().toPercentEncoding();
        QTest::addRow("%s %s into LF", qPrintable(how), shown.data()) << how << text << "LF" << QByteArray("a\nb");
        QTest::addRow("%s %s into raw CRLF", qPrintable(how), shown.data())
            << how << text << "CRLF" << QByteArray("a\r\nb");
        QTest::addRow("%s %s into raw CR", qPrintable(how), shown.data()) << how << text << "CR" << QByteArray("a\rb");
      }
    }
  }
  void insertedBreaksBecomeTheDocumentsOwn() {
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, into);
    QFETCH(QByteArray, inserted);
    Editing editing("|tail");
    if (into == "CRLF") load_raw(editing, editor::EolKind::Crlf);
    if (into == "CR") load_raw(editing, editor::EolKind::Cr);
    if (how == "paste") {
      QGuiApplication::clipboard()->setText(text);
      editing.controller.paste();
    } else if (how == "drop") {
      editing.controller.paste_text_at(0, text);
    } else {
      // A commit delivers the whole string in one type_text call, with the break in the middle of
      // the text.
      editing.controller.type_text(text);
    }
    QCOMPARE(QByteArray::fromStdString(editing.document.table().substr(0, inserted.size())), inserted);
  }

  void replacementsPutOneCaretBehindTheLowestAndJump() {
    Editing editing("one two one two|");
    QSignalSpy edited(&editing.controller, &EditController::edited);
    QSignalSpy jumped(&editing.controller, &EditController::view_jumped);
    // The ranges need not be in order, and all of them count in the text before the edit. The
    // caret lands at 2, behind the two bytes of the "ü" at the start, although that range is
    // listed second.
    editing.controller.replace_ranges({{8, 11}, {0, 3}}, QString::fromUtf8("ü"));
    QCOMPARE(editing.marked(), "\xC3\xBC| two \xC3\xBC two");
    // Each string belongs to the range at the same index, not to the range's position in the text:
    // "TWO" goes to 10..13 and "Two" to 3..6.
    editing.controller.replace_ranges_cased({{10, 13}, {3, 6}}, {"TWO", "Two"});
    QCOMPARE(editing.marked(), "\xC3\xBC Two| \xC3\xBC TWO");
    editing.controller.replace_primary(0, 2, "x");
    QCOMPARE(editing.marked(), "x| Two \xC3\xBC TWO");
    editing.controller.replace_ranges({}, "x");
    // One range but no string: a list that does not match the ranges is refused, as is an empty
    // list of ranges above.
    editing.controller.replace_ranges_cased({{0, 1}}, {});
    // Overlapping ranges, or one past the end, would corrupt the text.
    editing.controller.replace_ranges({{0, 3}, {2, 4}}, "x");
    editing.controller.replace_ranges({{0, 1}, {5, 99}}, "x");
    QCOMPARE(editing.marked(), "x| Two \xC3\xBC TWO");
    // Only the first three replacements count. The four refused ones leave no signal and no undo
    // step.
    QCOMPARE(edited.count(), 3);
    QCOMPARE(jumped.count(), 3);
    QCOMPARE(editing.undo_steps(), 3);
  }

  // The target offset counts in the text before the move. For 9 the two moved bytes are taken out
  // in front of it, so they land at 9 - 2 = 7; for 1 nothing shifts. A target inside the range
  // leaves the text alone but still selects the bytes at 3.
  void moveTextSelectsTheMovedBytes_data() {
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::newRow("after the range") << 9 << "abcfghide" << 7;
    QTest::newRow("before the range") << 1 << "adebcfghi" << 1;
    QTest::newRow("inside the range") << 4 << "abcdefghi" << 3;
  }
  void moveTextSelectsTheMovedBytes() {
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(int, anchor);
    Editing editing("abcdefghi");
    editing.carets.carets = {Caret::at(0), Caret::at(static_cast<std::uint64_t>(anchor) + 2)};
    QSignalSpy jumped(&editing.controller, &EditController::view_jumped);
    editing.controller.move_text(3, 2, static_cast<std::uint64_t>(to), "de");
    QCOMPARE(QString::fromUtf8(editing.text()), text);
    QCOMPARE(editing.carets.primary(), Caret::range(static_cast<std::uint64_t>(anchor), anchor + 2u));
    QCOMPARE(editing.carets.carets.size(), 1u);  // the caret at the moved text's end went
    QCOMPARE(jumped.count(), 0);
  }

  // Tabs need more than a bare majority over spaces: 6 lines to 4 are enough, 5 to 4 are not.
  // Widths of 1 and 3 come out as 2 and 4. Without a usable indented line among the first 100, the
  // result is tabs of width 4.
  void indentationIsDetectedOrConfigured_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("behavior");
    QTest::addColumn<int>("width");
    const int tabs = int(IndentStyle::TabBehavior::Tabs);
    const int spaces = int(IndentStyle::TabBehavior::Spaces);
    QTest::newRow("two spaces") << "a\n  b\n    c\n" << spaces << 2;
    QTest::newRow("one space") << "a\n b\n" << spaces << 2;
    QTest::newRow("three spaces") << "a\n   b\n      c\n" << spaces << 4;
    QTest::newRow("6 tab lines, 4 space lines")
        << QString("\tx\n").repeated(6) + QString("  y\n").repeated(4) << tabs << 4;
    QTest::newRow("5 tab lines, 4 space lines")
        << QString("\tx\n").repeated(5) + QString("  y\n").repeated(4) << spaces << 2;
    QTest::newRow("4 tab lines, 4 space lines")
        << QString("\tx\n").repeated(4) + QString("   y\n").repeated(4) << spaces << 4;
    QTest::newRow("no indented line") << "a\nb\n\nc" << tabs << 4;
    QTest::newRow("blank and tab-led space lines count for nothing") << "   \n  \tx\n    y\n" << spaces << 4;
    QTest::newRow("beyond 100 lines") << QString("a\n").repeated(100) + "  b\n" << tabs << 4;
  }
  void indentationIsDetectedOrConfigured() {
    QFETCH(QString, text);
    QFETCH(int, behavior);
    QFETCH(int, width);
    Editing editing;
    QSignalSpy changed(&editing.controller, &EditController::indentChanged);
    editing.set(text.toStdString());
    QCOMPARE(int(editing.controller.indent().behavior), behavior);
    QCOMPARE(editing.controller.indent().width, width);
    // The signal tells of a change, not of a detection: a text whose result equals the default
    // style emits nothing.
    QCOMPARE(changed.count(), editing.controller.indent() == IndentStyle{} ? 0 : 1);

    // Configured: the document plays no part, a width below 1 becomes 4.
    editing.controller.apply_indent_config(false, IndentStyle::TabBehavior::Spaces, 0);
    QCOMPARE(editing.controller.indent(), (IndentStyle{IndentStyle::TabBehavior::Spaces, 4}));
    const int after_config = changed.count();
    // Neither setting the same configuration again nor resolving anew changes the style, so both
    // stay silent.
    editing.controller.apply_indent_config(false, IndentStyle::TabBehavior::Spaces, 0);
    editing.controller.resolve_indent();
    QCOMPARE(changed.count(), after_config);
  }

  void detectionReadsOnlyTheSample() {
    // The filler and the line feed after it make up exactly the sample size, so the indented line
    // starts at the first byte that is not read.
    std::string text(IndentStyle::kDetectSampleBytes - 1, 'x');
    text += "\n  indented past the sample\n";
    Editing editing(text);
    QCOMPARE(editing.controller.indent(), IndentStyle{});
    editing.set("a\n  b");
    QCOMPARE(editing.controller.indent().width, 2);
    editing.controller.set_document(nullptr);  // kept without a document
    QCOMPARE(editing.controller.indent().width, 2);
  }

  void lineColumnCountsCodePoints_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qulonglong>("offset");
    QTest::addColumn<uint>("line");
    QTest::addColumn<uint>("column");
    QTest::newRow("start") << QByteArray("ab") << 0ull << 1u << 1u;
    QTest::newRow("after a tab") << QByteArray("a\tb") << 2ull << 1u << 3u;
    QTest::newRow("second line") << QByteArray("ab\ncd") << 4ull << 2u << 2u;
    QTest::newRow("after a 3-byte character") << QByteArray("\xE2\x82\xAC" "x") << 3ull << 1u << 2u;
    QTest::newRow("past the end") << QByteArray("ab\ncd") << 99ull << 2u << 3u;
  }
  void lineColumnCountsCodePoints() {
    QFETCH(QByteArray, text);
    QFETCH(qulonglong, offset);
    QFETCH(uint, line);
    QFETCH(uint, column);
    editor::Document document;
    document.replace_all(text.toStdString());
    QCOMPARE(kiv_app::line_col_for_offset(document, offset), (kiv_app::LineColumn{line, column}));
  }
};

KIV_APP_TEST_MAIN(EditControllerTest)
#include "EditControllerTest.moc"
