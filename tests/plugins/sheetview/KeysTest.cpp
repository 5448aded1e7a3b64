// Keys pressed while a page of the renderer has focus, in a window with
// shortcuts of its own: which reach the window's actions and which stay in
// the page, and the page's context menu.
#include "PluginTestSupport.h"

#include "plugins/webapi/PageMessages.h"

#include <QAction>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>

using sheetview_plugin_test::evaluate;
using sheetview_plugin_test::renderer;

namespace {

constexpr int kTimeout = sheetview_test::kEngineTimeoutMs;

// A focused text area; a right-click is reported (after the engine has
// handled it) as the message 'context menu'.
const QString kPage = QStringLiteral(
    "<!doctype html><html><head><title>keys</title></head><body>"
    "<textarea id=\"text\" autofocus></textarea><script>"
    "addEventListener('contextmenu', () => setTimeout(() =>"
    " window.webkit.messageHandlers.kiv.postMessage('context menu'), 0));"
    "</script></body></html>");

const QString kTextValue = QStringLiteral("document.getElementById('text').value");

// The message goes into the script as it is, so it has to carry its own quotes; a bare word would
// be evaluated as a JavaScript identifier. The handler gets messages as JSON text, so the same
// constant serves both as the script's argument and as the text looked up in messages_.
QString post_script(const char* message) {
  // The quoted forms are JSON string literals, which are also JavaScript ones.
  return QStringLiteral("window.webkit.messageHandlers.kiv.postMessage(%1)").arg(QLatin1String(message));
}

}  // namespace

// One window and one page serve all the tests, so text, focus and messages carry over from one to
// the next. A test that depends on the text refills the area with typeInTextArea() first, and one
// that depends on a fresh message clears messages_.
class KeysTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  // Owns the view and the actions as its Qt children; view_ and actions_ are plain pointers into
  // it and dangle once it is reset.
  std::unique_ptr<QMainWindow> window_;
  QWidget* view_ = nullptr;
  // Each entry is JSON text, so a posted string keeps its quotes: context menu arrives as "context
  // menu" with them.
  QStringList messages_;
  QMap<QString, QAction*> actions_;

  // Sends the key to the native window instead of a widget, so Qt picks the focus widget and
  // matches shortcuts as it does for a real key.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
  }

  // Empties the text area, puts the caret in it and types text there.
  bool typeInTextArea(const QString& text) {
    evaluate(view_, QStringLiteral("(() => { const area = document.getElementById('text');"
                                   " area.value = ''; area.focus(); })()"));
    // The keys go to whichever widget has the application's focus, so the view must hold it
    // already; initTestCase() gives it.
    QTest::keyClicks(QApplication::focusWidget(), text);
    // The page handles keys in the engine's own process, some time after keyClicks() returns,
    // hence the polling for the exact text.
    return QTest::qWaitFor([&] { return evaluate(view_, kTextValue).toString() == text; }, kTimeout);
  }

  bool postFromPage(const char* message) {
    evaluate(view_, post_script(message));
    // The whole list is searched, so an equal message from earlier would end the wait at once. The
    // edit messages are each posted a single time in this program.
    return QTest::qWaitFor([&] { return messages_.contains(QLatin1String(message)); }, kTimeout);
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    window_ = std::make_unique<QMainWindow>();
    view_ = renderer()->create_view(window_.get());
    window_->setCentralWidget(view_);
    const struct {
      const char* name;
      QKeySequence keys;
    } shortcuts[] = {{"save", QKeySequence(Qt::CTRL | Qt::Key_S)},
                     {"undo", QKeySequence::Undo},
                     {"copy", QKeySequence::Copy},
                     {"refresh", QKeySequence(Qt::ALT | Qt::Key_F5)},
                     {"bracket", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)}};
    for (const auto& shortcut : shortcuts) {
      auto* action = new QAction(QLatin1String(shortcut.name), window_.get());
      action->setShortcut(shortcut.keys);
      // An action's shortcut works only once the action belongs to a widget; creating it with the
      // window as parent is not enough.
      window_->addAction(action);
      actions_.insert(QLatin1String(shortcut.name), action);
    }
    // Set before the page loads, so nothing the page posts can come too early for it.
    renderer()->set_message_handler(view_, [this](const QString& json) { messages_.append(json); });
    renderer()->load_html(view_, kPage, QUrl::fromLocalFile(folder_.path() + QLatin1Char('/')));
    window_->resize(800, 600);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTRY_COMPARE_WITH_TIMEOUT(sheetview_plugin_test::title(view_), QStringLiteral("keys"), kTimeout);
    sheetview_plugin_test::inner(view_)->setFocus();
    // Proves that keys reach the text area before any test relies on it; an inactive window or
    // lost focus shows up here.
    QVERIFY(typeInTextArea(QStringLiteral("ready")));
  }

  void cleanupTestCase() { window_.reset(); }

  // In every row the window has an action with that shortcut. The rows with false show that the
  // focused page keeps the key all the same. Ctrl+Z fires here although a text area has focus; the
  // exception is tested in undoStaysInThePageWhileItsBlockEditorIsOpen().
  void routesShortcutsBetweenPageAndWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("fires");
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier) << "save" << true;
    QTest::newRow("Alt+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::AltModifier) << "refresh" << true;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << "undo" << true;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "copy" << false;
    QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << Qt::KeyboardModifiers(Qt::ControlModifier) << "bracket"
                            << false;
  }
  void routesShortcutsBetweenPageAndWindow() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, action);
    QFETCH(bool, fires);
    QSignalSpy triggered(actions_.value(action), &QAction::triggered);
    // Shortcuts are matched while the key is delivered.
    press(Qt::Key(key), modifiers);
    QCOMPARE(triggered.count(), fires ? 1 : 0);
  }

  void copyTakesThePageSelection() {
    QVERIFY(typeInTextArea(QStringLiteral("selected words")));
    evaluate(view_, QStringLiteral("document.getElementById('text').select()"));
    // Emptied first, so the text found later can only come from this key press.
    QApplication::clipboard()->clear();
    QSignalSpy copied(actions_.value(QStringLiteral("copy")), &QAction::triggered);
    press(Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("selected words"), kTimeout);
    QCOMPARE(copied.count(), 0);
  }

  // The spy's count follows who gets Ctrl+Z: 1 after the first press, still 1 while editing is
  // announced, 2 once its end is announced. Ending with kEditEnd also leaves the shared page as
  // other tests expect it.
  void undoStaysInThePageWhileItsBlockEditorIsOpen() {
    QSignalSpy undone(actions_.value(QStringLiteral("undo")), &QAction::triggered);
    QVERIFY(typeInTextArea(QStringLiteral("typed")));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undone.count(), 1);

    QVERIFY(postFromPage(page_messages::kEditBegin));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undone.count(), 1);
    // Any change from the typed text counts, as how much a single undo takes back is the engine's
    // affair.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(view_, kTextValue).toString() != QStringLiteral("typed"), kTimeout);

    QVERIFY(postFromPage(page_messages::kEditEnd));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undone.count(), 2);
  }

  void rightClickOpensNoMenu() {
    messages_.clear();
    // The click goes to the focus proxy, the widget that takes input for the view. The point is
    // about the middle of the 800 by 600 window.
    QWidget* input = sheetview_plugin_test::inner(view_)->focusProxy();
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(400, 300));
    QTRY_VERIFY_WITH_TIMEOUT(messages_.contains(QStringLiteral("\"context menu\"")), kTimeout);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // Catches a visible menu that is not the active popup, which the check above would miss.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QVERIFY2(!(qobject_cast<QMenu*>(widget) && widget->isVisible()), "a context menu is shown");
    }
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(KeysTest)
#include "KeysTest.moc"
