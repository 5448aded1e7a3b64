// The main window in another interface language, chosen in the settings as
// a user does before a start: the menus, a message box, the status bar and
// Qt's own dialog buttons read that language's catalogues, and no menu
// gives one accelerator letter to two of its items.
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/shell/UiLanguage.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "app/widgets/EditorStatusBar.h"

Q_DECLARE_METATYPE(kiv_app::settings::UiLanguage)

namespace kiv_app {

namespace {

using settings::UiLanguage;

QString window_text(const char* source) { return QCoreApplication::translate("kiv_app::MainWindow", source); }
QString qt_text(const char* source) { return QCoreApplication::translate("QPlatformTheme", source); }

QStringList translated(const QStringList& sources) {
  QStringList texts;
  for (const QString& source : sources) texts << window_text(source.toUtf8().constData());
  return texts;
}

// The sources the catalogue leaves as they are: an English fallback.
QStringList untranslated(const QStringList& sources) {
  QStringList same;
  for (const QString& source : sources)
    if (window_text(source.toUtf8().constData()) == source) same << source;
  return same;
}

QStringList sorted(QStringList texts) {
  texts.sort();
  return texts;
}

QStringList item_texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

// The letter after a single '&', lower-cased; null without one.
QChar accelerator_of(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1].toLower();
    ++i;
  }
  return {};
}

// "menu: item, item" for each letter two visible items of one menu share,
// in `menu` and its submenus.
QStringList shared_accelerators(const QMenu& menu) {
  QStringList clashes;
  QHash<QChar, QStringList> items;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isVisible()) continue;
    if (const QChar letter = accelerator_of(action->text()); !letter.isNull()) items[letter] << action->text();
    if (action->menu() != nullptr) clashes << shared_accelerators(*action->menu());
  }
  for (auto it = items.cbegin(); it != items.cend(); ++it)
    if (it->size() > 1) clashes << menu.title() + QStringLiteral(": ") + it->join(QStringLiteral(", "));
  return clashes;
}

// The title, text and button labels of each message box, and the button
// labels of each other dialog; answers with `reply` or rejects.
struct Seen {
  QString title;
  QString text;
  QStringList buttons;
};

class User {
 public:
  User() {
    previous = modal::set_answerer([this](QDialog& dialog) { return answer(dialog); });
  }
  ~User() { modal::set_answerer(previous); }

  QList<Seen> seen;
  int reply = QDialog::Rejected;

 private:
  int answer(QDialog& dialog) {
    Seen one{dialog.windowTitle(), {}, {}};
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      one.text = box->text();
      for (QAbstractButton* button : box->buttons()) one.buttons << button->text();
    } else {
      // An input dialog lays out its buttons when first sized.
      (void)dialog.sizeHint();
      if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons()) one.buttons << button->text();
    }
    seen << one;
    return reply;
  }

  modal::Answerer previous;
};

}  // namespace

class MainWindowLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  // Unsaved changes the recovery keeper held would close without a question.
  void initTestCase() { SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false); }

  void cleanup() { install_ui_language(UiLanguage::English); }

  void theWindowSpeaksTheChosenLanguage_data() {
    QTest::addColumn<UiLanguage>("language");
    QTest::newRow("Russian") << UiLanguage::Russian;
    QTest::newRow("Spanish") << UiLanguage::Spanish;
  }

  void theWindowSpeaksTheChosenLanguage() {
    QFETCH(UiLanguage, language);
    SettingsStore::instance().setValue(settings::kAppearanceLanguage, QString(ui_language_code(language)));
    QVERIFY(install_ui_language(stored_ui_language()));
    QCOMPARE(active_ui_language(), language);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MainWindow window;

    const QStringList menus{"&File", "&Edit", "&View", "&Help"};
    const QStringList file_items{"&New",        "&Open File...",       "Open &Folder...", "Open &Recent",
                                 "&Project",    "&Save",               "Save &As...",     "Export to PDF…",
                                 "File &Associations…", "&New Window", "E&xit"};
    QCOMPARE(untranslated(menus + file_items), QStringList());
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions()) titles << action->text();
    QCOMPARE(titles, translated(menus));
    QCOMPARE(item_texts(*window.menuBar()->actions().constFirst()->menu()), translated(file_items));
    QStringList clashes;
    for (const QAction* action : window.menuBar()->actions()) clashes << shared_accelerators(*action->menu());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));

    QVERIFY(window.open_file_in_tab(editor_tab_test::write_file(dir, QStringLiteral("notes.txt"), "one\ntwo\n")));
    EditorWidget* editor = window.current_editor();
    QVERIFY(editor != nullptr);

    const QString line_column = QCoreApplication::translate("kiv_app::EditorStatusBar", "Ln %1, Col %2");
    QVERIFY(line_column != QStringLiteral("Ln %1, Col %2"));
    const auto* status = window.findChild<EditorStatusBar*>();
    QVERIFY(status != nullptr);
    const auto segment_texts = [status] {
      QStringList texts;
      for (const EditorStatusBar::Seg& segment : status->build_segments()) texts << segment.text;
      return texts;
    };
    QTRY_VERIFY2(segment_texts().contains(line_column.arg(1).arg(1)), qPrintable(segment_texts().join(u'|')));

    // Qt's own buttons: OK and Cancel of the go-to-line dialog.
    User user;
    window.on_action_goto_line();
    QCOMPARE(user.seen.size(), 1);
    QCOMPARE(user.seen[0].title, QCoreApplication::translate("kiv_app::TextView", "Go To Line"));
    QCOMPARE(sorted(user.seen[0].buttons), sorted({qt_text("OK"), qt_text("Cancel")}));
    QVERIFY(qt_text("Cancel") != QStringLiteral("Cancel"));

    editor->view()->controller()->paste_text_at(0, QStringLiteral("edit "));
    QVERIFY(editor->is_dirty());
    user.reply = QMessageBox::No;
    auto* tabs = window.findChild<EditorTabWidget*>();
    QVERIFY(tabs != nullptr);
    emit tabs->tabCloseRequested(0);
    QCOMPARE(user.seen.size(), 2);
    QCOMPARE(user.seen[1].title, window_text("Close"));
    QCOMPARE(user.seen[1].text, window_text("Document has unsaved changes. Close anyway?"));
    QVERIFY(user.seen[1].text != QStringLiteral("Document has unsaved changes. Close anyway?"));
    QCOMPARE(sorted(user.seen[1].buttons), sorted({qt_text("&Yes"), qt_text("&No")}));
    QVERIFY(qt_text("&Yes") != QStringLiteral("&Yes"));
    QCOMPARE(tabs->count(), 1);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowLanguageTest)
#include "MainWindowLanguageTest.moc"
