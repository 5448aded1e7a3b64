// The rule-file blocks of the Search page on the test's own configuration
// folder: when the boxes write, conflicts with the disk, the set commands,
// the file actions and resetting the Search category.
#include "AppTest.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <memory>

#include "../projects/ProjectTestFiles.h"
#include "app/search/SearchRuleFiles.h"
#include "app/settingspage/SearchRulesBlocks.h"
#include "app/settingspage/SettingsView.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

// Dereferenced unchecked, so the instance has to exist before the first test runs.
SearchRuleFiles& files() { return *SearchRuleFiles::instance(); }
QString live(RuleFile file) { return files().path(file); }

// Goes past SearchRuleFiles, so the application meets the change as if another program had made
// it.
void write_bytes(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(out.write(bytes), bytes.size());
}

// An unreadable file gives the same empty result as an empty one; tests that care about the
// difference ask QFileInfo::exists().
QByteArray read_bytes(const QString& path) {
  QFile in(path);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Sent straight to the widget, so the tests need no active window or real keyboard focus to
// trigger a save.
void focus_out(QWidget* edit) {
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &event);
}

// Types `text` at the end of `edit`, as a user would: the document is
// modified afterwards.
void type_at_end(QPlainTextEdit* edit, const QString& text) {
  edit->moveCursor(QTextCursor::End);
  // An edit through the cursor marks the document modified, whereas setPlainText() would clear
  // that mark.
  edit->insertPlainText(text);
  QVERIFY(edit->document()->isModified());
}

// Answers every question with `button` and counts them.
struct Answers {
  int asked = 0;
  QStringList titles;
  // Restored on destruction. Tests put these helpers in inner blocks so that each answer ends
  // before the next one is installed.
  modal::Answerer previous;
  explicit Answers(QMessageBox::StandardButton button) {
    previous = modal::set_answerer([this, button](QDialog& dialog) {
      ++asked;
      titles.append(dialog.windowTitle());
      // The seam returns what the dialog's exec() would, and for a message box that is the number
      // of the pressed button.
      return int(button);
    });
  }
  ~Answers() { modal::set_answerer(previous); }
};

// Answers the next input dialog with `answer` and keeps what it proposed.
struct NameAnswer {
  QString proposed;
  modal::Answerer previous;
  explicit NameAnswer(const QString& answer, bool accept = true) {
    previous = modal::set_answerer([this, answer, accept](QDialog& dialog) {
      // The cast to a reference throws for any other kind of dialog, so an unexpected question
      // cannot be answered as if it were the name input.
      auto& input = dynamic_cast<QInputDialog&>(dialog);
      proposed = input.textValue();
      // Set after the proposal has been read and before accepting, because the caller takes the
      // text from the dialog afterwards.
      input.setTextValue(answer);
      return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  }
  ~NameAnswer() { modal::set_answerer(previous); }
};

}  // namespace

// The rule files and QSettings are shared by all tests. Each therefore prepares the files it needs
// after init() has emptied them, and only then builds the blocks, which read the files on the way
// up.
class SearchRulesBlocksTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SearchRulesBlocks> blocks;
  QList<QUrl> opened;  // what the desktop was asked to open

  // The arrays are indexed by the enum's own numbers, so the order of RuleFile and that of the
  // bars and error lines must agree.
  QWidget* bar(RuleFile file) const { return blocks->conflict_bars[std::size_t(file)]; }
  QLabel* error(RuleFile file) const { return blocks->error_lines[std::size_t(file)]; }
  template <typename T>
  T* child(const QString& name) const {
    T* found = blocks->findChild<T*>(name);
    // Many callers use the result at once, so the name is logged before a null pointer can stop
    // the run.
    if (!found) qWarning("no child \"%s\"", qPrintable(name));
    return found;
  }
  void make_blocks() {
    blocks = std::make_unique<SearchRulesBlocks>();
    // Shown because hide() sends a hide event only to a visible widget, and one test relies on
    // what the blocks do then.
    blocks->show();
  }
  void select_set(const QString& id) {
    // The id lies in the item's data under Qt::UserRole + 1. Setting the row drives the same path
    // as a user's selection.
    for (int row = 0; row < blocks->set_list->count(); ++row)
      if (blocks->set_list->item(row)->data(Qt::UserRole + 1).toString() == id) {
        blocks->set_list->setCurrentRow(row);
        break;
      }
    // Fails both for an id that is not in the list and when the blocks did not follow the
    // selection.
    QCOMPARE(blocks->shown_set, id);
  }
  // The "edited" badge on the list's item of `id`, or null.
  QLabel* badge_of(const QString& id) const {
    for (int row = 0; row < blocks->set_list->count(); ++row) {
      QListWidgetItem* item = blocks->set_list->item(row);
      if (item->data(Qt::UserRole + 1).toString() != id) continue;
      // The badge sits in a widget laid over the item; an item without such a widget has no badge.
      QWidget* holder = blocks->set_list->itemWidget(item);
      return holder ? holder->findChild<QLabel*>("fileSetEdited") : nullptr;
    }
    return nullptr;
  }
  // The tool button's menu action with `text`, after its aboutToShow.
  QAction* menu_action(const QString& prefix, const QString& text) const {
    QMenu* menu = child<QToolButton>(prefix + "Menu")->menu();
    // Emitted by hand because the menu is never opened, and the enabled state of its actions is
    // brought up to date at that moment.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }

 public slots:
  // QDesktopServices calls the handler by name through the meta-object, so it must stay a slot
  // with this name and a QUrl parameter.
  void open_url(const QUrl& url) { opened.append(url); }

 private slots:
  void syntaxLinkOpensTheGitignoreManual() {
    // Catches the link inside the test, so no browser is started.
    QDesktopServices::setUrlHandler("https", this, "open_url");
    make_blocks();
    auto* link = child<QLabel>("searchExcludesSyntax");
    // Takes what stands between the first two quotation marks of the label's HTML, which is the
    // link's target.
    emit link->linkActivated(link->text().section('"', 1, 1));
    // Unset before the comparison, since a failing one returns and would leave the handler
    // registered.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(opened, QList<QUrl>{QUrl("https://git-scm.com/docs/gitignore")});
  }

  void init() {
    QSettings().clear();
    for (const RuleFile file : {RuleFile::Excludes, RuleFile::Sets}) {
      QFile::remove(live(file));
      // The saved default goes too; otherwise a default kept by one test would enable Restore
      // Default in the next.
      QFile::remove(files().default_path(file));
    }
    // Has to follow the removals: it makes the shared instance drop what it read for the test
    // before.
    files().reload();
  }
  void cleanup() {
    // Unsaved text is thrown away before the blocks are destroyed, so tearing down after a failed
    // test cannot write it into a rule file.
    if (blocks) blocks->discard_pending();
    blocks.reset();
  }

  void excludesAreWrittenOnlyWhenTheyDiffer() {
    QVERIFY(files().write_excludes({"a", "b"}));
    make_blocks();
    QPlainTextEdit* edit = blocks->excludes_edit;
    QCOMPARE(edit->toPlainText(), QStringLiteral("a\nb"));
    // An old time, so that any write would change it.
    const QDateTime stamp(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    {
      QFile file(live(RuleFile::Excludes));
      QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    // Sets the mark without changing the text: the decision to write must come from comparing
    // patterns, not from the mark alone. The mark is cleared all the same.
    edit->document()->setModified(true);  // typed and typed back
    focus_out(edit);
    QCOMPARE(QFileInfo(live(RuleFile::Excludes)).lastModified(), stamp);
    QVERIFY(!edit->document()->isModified());

    type_at_end(edit, "\n");  // a blank line counts
    focus_out(edit);
    // The edit now reads "a\nb\n", which is three lines: a, b and an empty one. Each is written
    // with its own line end, hence the two at the close.
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("a\nb\n\n"));
    QCOMPARE(files().excludes(), QStringList({"a", "b", ""}));
    QVERIFY(!edit->document()->isModified());
  }

  void aDiskChangeDuringAnEditAsksWhichWins() {
    QVERIFY(files().write_excludes({"a"}));
    make_blocks();
    QPlainTextEdit* edit = blocks->excludes_edit;

    // Keep Mine writes the edit; the focus loss before it writes nothing.
    type_at_end(edit, "\nmine");
    write_bytes(live(RuleFile::Excludes), "disk\n");
    // The change is noticed through the event loop some time after the write, so the test polls
    // instead of checking once.
    QTRY_VERIFY(!bar(RuleFile::Excludes)->isHidden());
    QCOMPARE(bar(RuleFile::Excludes)->objectName(), QStringLiteral("searchExcludesConflict"));
    focus_out(edit);
    // While the bar is up the choice belongs to the user, so a save on focus loss must not settle
    // it.
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("disk\n"));
    child<QPushButton>("searchExcludesKeepMine")->click();
    QVERIFY(bar(RuleFile::Excludes)->isHidden());
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("a\nmine\n"));
    QVERIFY(!edit->document()->isModified());

    // Load puts the file's text in.
    type_at_end(edit, "\nagain");
    write_bytes(live(RuleFile::Excludes), "other\n");
    QTRY_VERIFY(!bar(RuleFile::Excludes)->isHidden());
    child<QPushButton>("searchExcludesLoad")->click();
    QVERIFY(bar(RuleFile::Excludes)->isHidden());
    QCOMPARE(edit->toPlainText(), QStringLiteral("other"));
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("other\n"));

    // Hiding the page in conflict keeps the file's version.
    type_at_end(edit, "\nlost");
    write_bytes(live(RuleFile::Excludes), "kept\n");
    QTRY_VERIFY(!bar(RuleFile::Excludes)->isHidden());
    // Leaving without an answer drops the edit, so a newer file is never overwritten unasked.
    blocks->hide();
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("kept\n"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("kept"));
    QVERIFY(bar(RuleFile::Excludes)->isHidden());
  }

  // Edit and disk arrive at the same patterns, so there is nothing to choose: the mark is cleared
  // and no bar appears.
  void aDiskChangeToTheEditedTextIsNoConflict() {
    QVERIFY(files().write_excludes({"a"}));
    make_blocks();
    QPlainTextEdit* edit = blocks->excludes_edit;
    type_at_end(edit, "\nsame");
    write_bytes(live(RuleFile::Excludes), "a\nsame\n");
    QTRY_COMPARE(files().excludes(), QStringList({"a", "same"}));
    QVERIFY(!edit->document()->isModified());
    QVERIFY(bar(RuleFile::Excludes)->isHidden());
  }

  void copyAndCreateProposeAFreeName() {
    QVERIFY(files().write_sets({{"Docs", {"*.md"}}, {"Docs (copy)", {}}, {"New set", {}}}));
    make_blocks();
    select_set("Docs");
    // Left unsaved, to show that a copy takes the patterns as they stand in the edit and not as
    // last written.
    type_at_end(blocks->patterns_edit, "\n*.txt");
    child<QPushButton>("fileSetCopy")->click();
    // "Docs (copy)" is taken, so the number is added to that name.
    QVERIFY(files().stored_sets().contains(file_sets::UserSet{"Docs (copy) 2", {"*.md", "*.txt"}}));
    QCOMPARE(blocks->shown_set, QStringLiteral("Docs (copy) 2"));

    NameAnswer cancelled(QString(), false);
    child<QPushButton>("fileSetCreate")->click();
    QCOMPARE(cancelled.proposed, QStringLiteral("New set 2"));
    // Three sets at the start and one copy make four; the cancelled creation adds none.
    QCOMPARE(files().stored_sets().size(), 4);
  }

  void renameAllowsACaseChangeButNoTakenName() {
    QVERIFY(files().write_sets({{"docs", {"*.md"}}}));
    make_blocks();
    select_set("docs");
    {
      // The spaces around the name are trimmed. "Docs" differs from "docs" only in case, and a set
      // does not clash with its own name.
      NameAnswer answer(" Docs ");
      child<QPushButton>("fileSetRename")->click();
      QCOMPARE(answer.proposed, QStringLiteral("docs"));
    }
    QCOMPARE(files().stored_sets(), (QList<file_sets::UserSet>{{"Docs", {"*.md"}}}));
    QCOMPARE(blocks->shown_set, QStringLiteral("Docs"));

    const QByteArray before = read_bytes(live(RuleFile::Sets));
    // Clashes with the built-in "cpp": names are compared without regard to case, and the built-in
    // ones count as taken.
    NameAnswer answer("CPP");
    child<QPushButton>("fileSetRename")->click();
    QLabel* name_error = child<QLabel>("fileSetNameError");
    QVERIFY(!name_error->isHidden());
    QCOMPARE(name_error->text(), QStringLiteral("A set with this name exists"));
    // A refused rename must not write at all, not even the same sets again.
    QCOMPARE(read_bytes(live(RuleFile::Sets)), before);
  }

  void editingABuiltInStoresAnOverrideThatRestoreRemoves() {
    make_blocks();
    select_set("cpp");
    QVERIFY(!child<QAction>("fileSetRestore")->isEnabled());
    // A built-in set can be edited and copied, but neither renamed nor deleted.
    QVERIFY(!blocks->rename_button->isEnabled() && !blocks->delete_button->isEnabled());
    QVERIFY(blocks->copy_button->isEnabled());
    QVERIFY(!badge_of("cpp"));

    blocks->patterns_edit->setPlainText(" *.cc \n\n*.hh");
    focus_out(blocks->patterns_edit);
    // Patterns are trimmed and blank lines dropped, unlike in the excludes, where a blank line
    // counts. The override is stored under the built-in's own id.
    QCOMPARE(file_sets::overrides(), (QList<file_sets::UserSet>{{"cpp", {"*.cc", "*.hh"}}}));
    QCOMPARE(blocks->shown_set, QStringLiteral("cpp"));
    QVERIFY(badge_of("cpp"));
    QCOMPARE(badge_of("cpp")->text(), QStringLiteral("edited"));
    QVERIFY(child<QAction>("fileSetRestore")->isEnabled());

    child<QAction>("fileSetRestore")->trigger();
    QVERIFY(file_sets::overrides().isEmpty());
    QVERIFY(!badge_of("cpp"));
    // With the override gone, the edit must show again what the set resolves to by itself.
    QCOMPARE(blocks->patterns_edit->toPlainText(), file_sets::resolve("cpp", {})->join('\n'));
  }

  void aBrokenSetsFileLocksTheSets() {
    make_blocks();
    select_set("cpp");
    // The colon after "b" is missing on the third line, which is the line the message has to name.
    const QByteArray broken = "{\n  \"a\": [\"*.a\"],\n  \"b\" [],\n}\n";
    write_bytes(live(RuleFile::Sets), broken);
    QLabel* line = error(RuleFile::Sets);
    QTRY_VERIFY(!line->isHidden());
    QCOMPARE(line->objectName(), QStringLiteral("fileSetsError"));
    QVERIFY(line->text().startsWith(QStringLiteral("file-sets.json:3 — ")));
    QCOMPARE(line->text(), QStringLiteral("file-sets.json:3 — ") + files().error(RuleFile::Sets)->message);
    QVERIFY(blocks->patterns_edit->isReadOnly());
    for (QPushButton* button : {blocks->create_button, blocks->copy_button, blocks->rename_button, blocks->delete_button})
      QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    for (QAction* action : {blocks->restore_action, blocks->copy_action, blocks->rename_action, blocks->delete_action})
      QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    // The refusal lies in put_set() itself too, so a caller that does not go through the disabled
    // buttons cannot write either.
    QVERIFY(!blocks->put_set(QString(), file_sets::UserSet{"x", {}}));
    // The file stays byte for byte as it was; saving sets over it would destroy what the user can
    // still repair.
    QCOMPARE(read_bytes(live(RuleFile::Sets)), broken);
  }

  void openAsFileCreatesTheFileOrSaysItCannot() {
    make_blocks();
    QSignalSpy opened(blocks.get(), &SearchRulesBlocks::openFileRequested);
    {
      // Writes fail for the length of this block only, so the same click succeeds further down.
      project_test::FailingWrites full;
      child<QPushButton>("searchExcludesOpen")->click();
    }
    QCOMPARE(opened.count(), 0);
    QVERIFY(!error(RuleFile::Excludes)->isHidden());
    QCOMPARE(error(RuleFile::Excludes)->text(), QStringLiteral("search-excludes.gitignore could not be written."));
    // A failed attempt must leave no empty file behind, as that would later read as a list without
    // patterns.
    QVERIFY(!QFileInfo::exists(live(RuleFile::Excludes)));

    child<QPushButton>("searchExcludesOpen")->click();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), live(RuleFile::Excludes));
    // The new file starts with the factory patterns, so opening it does not change what is
    // excluded.
    QCOMPARE(files().excludes(), factory_excludes());
    QVERIFY(error(RuleFile::Excludes)->isHidden());
  }

  void fileMenuReplacesOnlyAfterYes() {
    QVERIFY(files().write_excludes({"saved"}));
    make_blocks();
    // Nothing has been saved as default yet, as init() removed that file.
    QVERIFY(!menu_action("searchExcludes", "Restore Default")->isEnabled());
    menu_action("searchExcludes", "Save as Default")->trigger();
    QVERIFY(menu_action("searchExcludes", "Restore Default")->isEnabled());
    // Differs from the saved default and from the factory list, so each of the three states below
    // can be told apart.
    QVERIFY(files().write_excludes({"later"}));

    for (const QString& action : {QStringLiteral("Restore Default"), QStringLiteral("Reset to Factory")}) {
      Answers no(QMessageBox::No);
      menu_action("searchExcludes", action)->trigger();
      QCOMPARE(no.asked, 1);
      // The question carries the action's own text as its title, which shows that the right one
      // was asked.
      QCOMPARE(no.titles, QStringList{action});
      QCOMPARE(files().excludes(), QStringList{"later"});
    }
    {
      Answers yes(QMessageBox::Yes);
      menu_action("searchExcludes", "Restore Default")->trigger();
    }
    QCOMPARE(blocks->excludes_edit->toPlainText(), QStringLiteral("saved"));
    {
      Answers yes(QMessageBox::Yes);
      menu_action("searchExcludes", "Reset to Factory")->trigger();
    }
    // Going back to factory removes the file instead of writing the factory list into it; the list
    // shown then comes from the program.
    QVERIFY(!QFileInfo::exists(live(RuleFile::Excludes)));
    QCOMPARE(blocks->excludes_edit->toPlainText(), factory_excludes().join('\n'));
  }

  void resettingTheSearchCategoryAsksBeforeDeletingRuleFiles() {
    SettingsView view;
    view.show_category(QStringLiteral("search"));
    view.show();
    // An invalid variant means that nothing is stored for the key, so the later checks can tell a
    // reset from a value equal to the default.
    QCOMPARE(QSettings().value("settings/search/useGitignore"), QVariant());
    {
      Answers never(QMessageBox::No);  // nothing on disk: nothing to ask
      view.reset_current_category();
      QCOMPARE(never.asked, 0);
    }
    QVERIFY(files().write_excludes({"mine"}));
    QVERIFY(files().write_sets({{"Docs", {"*.md"}}}));
    // Looked up anew at each use, because a reset may replace the page and a kept pointer would
    // then dangle.
    const auto shown_blocks = [&view] { return view.content_column->findChild<SearchRulesBlocks*>(); };
    QTRY_COMPARE(shown_blocks()->excludes_edit->toPlainText(), QStringLiteral("mine"));
    view.findChild<QCheckBox*>("searchUseGitignore")->click();
    const QVariant gitignore = QSettings().value("settings/search/useGitignore");
    QVERIFY(gitignore.isValid());
    // An edit not yet written, so that answering No can be shown to keep even this.
    type_at_end(shown_blocks()->excludes_edit, "\nunsaved");

    {
      Answers no(QMessageBox::No);
      view.reset_current_category();
      QCOMPARE(no.titles, QStringList{"Reset section"});
    }
    QCOMPARE(files().excludes(), QStringList{"mine"});
    QCOMPARE(files().stored_sets().size(), 1);
    // The question covers the whole category: No leaves the plain settings alone as well as the
    // two files.
    QCOMPARE(QSettings().value("settings/search/useGitignore"), gitignore);
    QVERIFY(shown_blocks()->excludes_edit->document()->isModified());

    {
      Answers yes(QMessageBox::Yes);
      view.reset_current_category();
      // One question stands for both rule files.
      QCOMPARE(yes.asked, 1);
    }
    QVERIFY(!QFileInfo::exists(live(RuleFile::Excludes)));
    QVERIFY(!QFileInfo::exists(live(RuleFile::Sets)));
    QCOMPARE(QSettings().value("settings/search/useGitignore"), QVariant());
    QCOMPARE(files().excludes(), factory_excludes());
    // The blocks may be absent for a moment while the page is rebuilt, hence the null check before
    // the text is compared.
    QTRY_VERIFY(shown_blocks() && shown_blocks()->excludes_edit->toPlainText() == factory_excludes().join('\n'));
  }

  void leavingTheSearchPageSavesTheEdit() {
    SettingsView view;
    view.show_category(QStringLiteral("search"));
    view.show();
    SearchRulesBlocks* shown = view.content_column->findChild<SearchRulesBlocks*>();
    QSignalSpy forwarded(&view, &SettingsView::openFileRequested);
    shown->excludes_edit->setPlainText("typed");
    // setPlainText() clears the mark, so it is set by hand to make this count as a user's edit.
    shown->excludes_edit->document()->setModified(true);
    // Switching the category takes the page away, which has to save the edit as losing focus
    // would. The pointer to the old blocks is not used after this.
    view.show_category(QStringLiteral("fonts"));
    QCOMPARE(files().excludes(), QStringList{"typed"});
    view.show_category(QStringLiteral("search"));
    // Found afresh on the page shown now. The request travels from the blocks through the view,
    // which must pass it on exactly once.
    view.content_column->findChild<QPushButton*>("fileSetsOpen")->click();
    QCOMPARE(forwarded.count(), 1);
    QCOMPARE(forwarded.first().first().toString(), live(RuleFile::Sets));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::SearchRulesBlocksTest)
#include "SearchRulesBlocksTest.moc"
