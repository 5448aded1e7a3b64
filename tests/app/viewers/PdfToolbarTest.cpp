/*
 * Checks the PDF toolbar by itself, without a document or a view. Each test builds a Shown, which
 * puts the bar in a real window with a zoom model, a button and a key-counting field, then drives
 * the bar by mouse, keys or its public calls. What comes out is checked through its signals, its
 * child widgets, found by object name, and its painted colours. The bar only reports requests such
 * as a typed page; the tests play the part of the viewer and call set_page themselves. The theme
 * manager is shared by all tests, so a test that changes the mode has to set it back.
 */
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/PdfPropsPopover.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/ZoomControl.h"
#include "app/viewers/ZoomModel.h"

using kiv_app::PdfDocProps;
using kiv_app::PdfToolbar;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using viewer_test::count_tinted;
using viewer_test::KeyCounter;

namespace {

// The bar in a window over a button and a field of its own.
struct Shown {
  // The window owns the three widgets, so the raw pointers are good for as long as this struct
  // lives. The zoom model is a member of its own and is bound before the window is shown.
  Shown() {
    window.setGeometry(50, 50, 900, 300);
    auto* layout = new QVBoxLayout(&window);
    bar = new PdfToolbar(&window);
    other = new QPushButton(QStringLiteral("Other"), &window);
    field = new KeyCounter(&window);
    layout->addWidget(bar);
    layout->addWidget(other);
    layout->addWidget(field);
    bar->bind_zoom(&zoom);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  // All tools share one object name and differ only in their "role" property. Gives null when no
  // tool has the role.
  QToolButton* tool(const char* role) const {
    for (auto* button : bar->findChildren<QToolButton*>(QStringLiteral("pdfTool")))
      if (button->property("role").toString() == QLatin1String(role)) return button;
    return nullptr;
  }
  QLineEdit* page_field() const { return bar->findChild<QLineEdit*>(QStringLiteral("pdfPageEdit")); }
  QLabel* total() const { return bar->findChild<QLabel*>(QStringLiteral("pdfPageTotal")); }
  QLabel* engine() const { return bar->findChild<QLabel*>(QStringLiteral("pdfEngine")); }

  QWidget window;
  kiv_app::ZoomModel zoom;
  PdfToolbar* bar = nullptr;
  QPushButton* other = nullptr;
  KeyCounter* field = nullptr;
};

// Every tool signal of a bar, in the order they came.
struct Recorder {
  // The lambdas capture this and have no context object to end the connection, so the recorder has
  // to stay in place for as long as the bar may emit.
  explicit Recorder(PdfToolbar& bar) {
    // A bool passed to arg is written as a number, so the log reads "pan 1" or "pan 0".
    QObject::connect(&bar, &PdfToolbar::toolChanged, [this](bool pan) { log << QString("pan %1").arg(pan); });
    QObject::connect(&bar, &PdfToolbar::searchToggled, [this](bool on) { log << QString("search %1").arg(on); });
  }
  QStringList log;
};

// Reads the tokens at each call, so after a change of theme it gives the text in the new colours.
QString engine_html(bool text_layer) {
  const auto& tokens = ThemeManager::instance().tokens();
  return QStringLiteral("<span style=\"color:%1\">Qt PDF</span> · text layer %2 <span style=\"color:%3\">▾</span>")
      .arg(tokens.accent.name(), text_layer ? QStringLiteral("✓") : QStringLiteral("✗"), tokens.textFaint.name());
}

// The title makes the first row of the popover, which is the row the tests read to tell one set of
// properties from another.
PdfDocProps props_with_title(const QString& title) {
  PdfDocProps props;
  props.title = title;
  props.pages = "3";
  props.engine = "Qt PDF 6.4.2";
  return props;
}

}  // namespace

class PdfToolbarTest : public QObject {
  Q_OBJECT

 private slots:
  void buildsItsControls() {
    Shown shown;
    QCOMPARE(shown.bar->height(), 42);
    QCOMPARE(shown.bar->objectName(), QStringLiteral("pdfToolbar"));
    QStringList roles;
    for (auto* button : shown.bar->findChildren<QToolButton*>(QStringLiteral("pdfTool"))) {
      roles << button->property("role").toString();
      QCOMPARE(button->height(), 26);
      // Tools take no focus, so a click on one leaves the keyboard where it was.
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    // The list also pins the order of the tools, not just which ones there are.
    QCOMPARE(roles, QStringList({"prevPage", "nextPage", "hand", "search", "extract"}));
    QVERIFY(shown.page_field() != nullptr);
    QCOMPARE(shown.page_field()->width(), 48);
    // Before the first set_page the bar stands at no pages, with the hand as the active tool.
    QCOMPARE(shown.total()->text(), QStringLiteral("/ 0"));
    QVERIFY(shown.engine() != nullptr);
    QVERIFY(shown.bar->findChild<kiv_app::ZoomControl*>(QStringLiteral("zoomControl")) != nullptr);
    QCOMPARE(shown.bar->findChildren<QFrame*>(QStringLiteral("pdfSep")).size(), 3);
    QVERIFY(shown.tool("hand")->isChecked());
    QVERIFY(!shown.tool("search")->isChecked());
    QCOMPARE(shown.tool("prevPage")->text(), QStringLiteral("‹"));
    QCOMPARE(shown.tool("search")->toolTip(), QStringLiteral("Search · Ctrl+F"));
  }

  void showsThePage_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("no pages") << 0 << 0 << "" << false << false;
    QTest::newRow("first of ten") << 0 << 10 << "1" << false << true;
    // The page comes in counted from zero and is shown counted from one, so 4 of 10 reads "5". The
    // back step needs a page before it and the forward step one after it, which is why a single
    // page disables both.
    QTest::newRow("middle") << 4 << 10 << "5" << true << true;
    QTest::newRow("last of ten") << 9 << 10 << "10" << true << false;
    QTest::newRow("single page") << 0 << 1 << "1" << false << false;
  }
  void showsThePage() {
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QString, field);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    Shown shown;
    // The spy starts once the bar is built, so it sees only what set_page does. Filling the field
    // must not emit textChanged, or a page change from the view could be taken for typing.
    QSignalSpy edited(shown.page_field(), &QLineEdit::textChanged);
    shown.bar->set_page(current, total);
    QCOMPARE(shown.page_field()->text(), field);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(shown.total()->text(), QStringLiteral("/ %1").arg(total));
    QCOMPARE(shown.tool("prevPage")->isEnabled(), previous);
    QCOMPARE(shown.tool("nextPage")->isEnabled(), next);
  }

  void aTypedPageIsReportedAsItIs() {
    Shown shown;
    shown.bar->set_page(0, 10);
    QSignalSpy entered(shown.bar, &PdfToolbar::pageEntered);
    QLineEdit* field = shown.page_field();
    shown.bar->focus_page_field();
    // Focus arrives through the event loop, so it is waited for before any key is sent.
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("1"));

    // The old text is selected, so the typed "0" replaces the "1" and does not make "10". Zero is
    // not acceptable input, and Return on it reports nothing.
    QTest::keyClicks(field, "0");
    QVERIFY(!field->hasAcceptableInput());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(entered.count(), 0);

    field->selectAll();
    // 999 is beyond the ten pages but still goes out unchanged: the bar does not clamp, so the
    // receiver has to bring the number into range.
    QTest::keyClicks(field, "999");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered.at(0).at(0).toInt(), 999);
  }

  void escapeRestoresThePageField() {
    Shown shown;
    shown.bar->set_page(2, 10);
    QSignalSpy entered(shown.bar, &PdfToolbar::pageEntered);
    QLineEdit* field = shown.page_field();
    shown.bar->focus_page_field();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "7");
    QCOMPARE(field->text(), QStringLiteral("7"));
    // Escape puts back the page last set, index 2 shown as "3", gives up the focus and reports no
    // page.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QStringLiteral("3"));
    QVERIFY(!field->hasFocus());
    QCOMPARE(entered.count(), 0);
  }

  void theStepsRepeatWhileHeld() {
    Shown shown;
    shown.bar->set_page(0, 10);
    QSignalSpy next(shown.bar, &PdfToolbar::nextPage);
    QSignalSpy previous(shown.bar, &PdfToolbar::prevPage);
    QTest::mousePress(shown.tool("nextPage"), Qt::LeftButton);
    QTest::qWait(600);
    QTest::mouseRelease(shown.tool("nextPage"), Qt::LeftButton);
    // Only a lower bound is checked, since the number of repeats within the 600 ms hold depends on
    // timers.
    QCOMPARE_GE(next.count(), 3);
    // On the first page the back step is disabled and would ignore the click, so the bar is moved
    // on first.
    shown.bar->set_page(5, 10);
    QTest::mouseClick(shown.tool("prevPage"), Qt::LeftButton);
    QCOMPARE(previous.count(), 1);
  }

  void theToolsSwitchAndReport() {
    Shown shown;
    Recorder recorder(*shown.bar);
    QTest::mouseClick(shown.tool("search"), Qt::LeftButton);
    // A second click does not switch the tool off. It reports the same pair again, which lets a
    // viewer bring its find bar forward once more.
    QTest::mouseClick(shown.tool("search"), Qt::LeftButton);
    QCOMPARE(recorder.log, QStringList({"pan 0", "search 1", "pan 0", "search 1"}));
    QVERIFY(shown.tool("search")->isChecked());
    QVERIFY(!shown.tool("hand")->isChecked());

    recorder.log.clear();
    // Ending the search from code reports only the return to panning. There is no "search 0",
    // unlike after a click on the hand tool below.
    shown.bar->set_search_active(false);
    QCOMPARE(recorder.log, QStringList({"pan 1"}));
    QVERIFY(shown.tool("hand")->isChecked());
    QVERIFY(!shown.tool("search")->isChecked());

    recorder.log.clear();
    shown.bar->activate_search();
    QCOMPARE(recorder.log, QStringList({"pan 0", "search 1"}));
    QTest::mouseClick(shown.tool("hand"), Qt::LeftButton);
    // The log was not cleared in between, so the first two entries are those of activate_search.
    QCOMPARE(recorder.log, QStringList({"pan 0", "search 1", "pan 1", "search 0"}));
  }

  void theCheckedToolIsInTheAccent() {
    Shown shown;
    const auto& tokens = ThemeManager::instance().tokens();
    // Counts the pixels of an icon that have one colour, with the other given as the rival. Both
    // colours are checked for both tools, so an icon that mixes them fails as well.
    auto tinted = [&](const char* role, const QColor& colour, const QColor& rival) {
      const QImage icon = shown.tool(role)->icon().pixmap(16).toImage();
      return count_tinted(icon, icon.rect(), colour, {rival});
    };
    shown.bar->activate_search();
    QVERIFY(tinted("search", tokens.accent, tokens.textDim) > 5);
    QCOMPARE(tinted("search", tokens.textDim, tokens.accent), 0);
    QCOMPARE(tinted("hand", tokens.accent, tokens.textDim), 0);
    QVERIFY(tinted("hand", tokens.textDim, tokens.accent) > 5);
  }

  void theEngineLabelFollowsTheTheme() {
    Shown shown;
    QCOMPARE(shown.engine()->text(), engine_html(false));
    shown.bar->set_engine_info(true);
    QCOMPARE(shown.engine()->text(), engine_html(true));

    auto& themes = ThemeManager::instance();
    const ThemeMode before = themes.mode();
    // Goes to whichever mode is not active, so the tokens do change whatever the test started
    // with.
    themes.setMode(before == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    const auto& tokens = themes.tokens();
    // Nothing was set on the bar since the switch: it has to rebuild the label by itself and
    // remember that there is a text layer.
    QCOMPARE(shown.engine()->text(), engine_html(true));
    QVERIFY(shown.bar->styleSheet().startsWith(
        QStringLiteral("QWidget#pdfToolbar { background:%1; border-bottom:1px solid %2; }")
            .arg(tokens.chrome2.name(), kiv_app::css_rgba(tokens.border))));
    const QImage bar = shown.bar->grab().toImage();
    // The point is near the left edge and above the bottom border, where the bar's plain
    // background shows.
    QCOMPARE_LE(viewer_test::distance(bar.pixelColor(4, 20), tokens.chrome2), 2);
    const QImage hand = shown.tool("hand")->icon().pixmap(16).toImage();
    QVERIFY(count_tinted(hand, hand.rect(), tokens.accent, {tokens.textDim}) > 5);
    // The later tests use the same manager, so the mode is put back.
    themes.setMode(before);
  }

  void theEngineLabelOpensAndClosesThePopover() {
    Shown shown;
    shown.bar->set_doc_props(props_with_title("First"));
    QTest::mouseClick(shown.engine(), Qt::LeftButton);
    kiv_app::PdfPropsPopover* popover = shown.bar->popover();
    QVERIFY(popover != nullptr);
    QVERIFY(popover->isVisible());
    // Its top-right under the label's bottom-right.
    const QPoint corner = shown.engine()->mapToGlobal(QPoint(shown.engine()->width(), shown.engine()->height() + 6));
    // QRect's right edge is left + width - 1, one pixel short of the corner computed from the
    // label's width.
    QCOMPARE(popover->geometry().topRight(), corner - QPoint(1, 0));
    QCOMPARE(popover->rows().first().value, QStringLiteral("First"));

    // Shown, it takes what comes.
    shown.bar->set_doc_props(props_with_title("Second"));
    QCOMPARE(popover->rows().first().value, QStringLiteral("Second"));

    // The press on the label closes it; the click does not reopen it.
    QSignalSpy dismissed(popover, &kiv_app::PdfPropsPopover::dismissed);
    // mouseClick sends a press and a release. The press dismisses the popover, so the release has
    // to find that out and not take the hidden popover as a reason to open it.
    QTest::mouseClick(shown.engine(), Qt::LeftButton);
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(popover->isHidden());
    // After this pause a click on the label counts as a new one and opens the popover again.
    QTest::qWait(250);
    QTest::mouseClick(shown.engine(), Qt::LeftButton);
    QVERIFY(popover->isVisible());
    shown.bar->toggle_props_popover();
    QVERIFY(popover->isHidden());
  }

  void escapeAnywhereClosesThePopover() {
    Shown shown;
    shown.bar->open_props_popover();
    QSignalSpy dismissed(shown.bar->popover(), &kiv_app::PdfPropsPopover::dismissed);
    QTest::keyClick(shown.field, Qt::Key_Escape);
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(shown.bar->popover()->isHidden());
    // The key went to the field, but the popover took it first, so the field counted none.
    QCOMPARE(shown.field->keys, 0);
    // A closed popover must stop filtering, or it would go on watching keys meant for other
    // widgets.
    QVERIFY(!shown.bar->popover()->filtering());
  }

  void aPressOutsideClosesThePopoverAndReachesItsTarget() {
    Shown shown;
    shown.bar->open_props_popover();
    QSignalSpy dismissed(shown.bar->popover(), &kiv_app::PdfPropsPopover::dismissed);
    QSignalSpy clicked(shown.other, &QPushButton::clicked);
    QTest::mouseClick(shown.other, Qt::LeftButton);
    QCOMPARE(dismissed.count(), 1);
    // Unlike Escape, the press is passed on: one click both closes the popover and works the
    // button.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(shown.bar->popover()->isHidden());
  }
};

KIV_APP_TEST_MAIN(PdfToolbarTest)
#include "PdfToolbarTest.moc"
