// The link card of the rich-text tab: what each row and key reports, that
// it closes like a menu, how it paints, and its icons.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/LinkIcon.h"
#include "app/viewers/LinkPopover.h"

using kiv_app::LinkGlyph;
using kiv_app::LinkPopover;
using kiv_app::ThemeManager;
using viewer_test::count_near;
using viewer_test::count_tinted;
using viewer_test::distance;
using viewer_test::over;

namespace {

// Every signal of a popover, in the order they came.
struct Recorder {
  // Each line is a word for the signal, then the address it carried, so an empty address leaves a
  // trailing blank, as in "copy ". The lambdas hold `this`, so a Recorder must stay where it was
  // built while the popover can still emit.
  explicit Recorder(LinkPopover& popover) {
    QObject::connect(&popover, &LinkPopover::urlEntered, [this](const QString& h) { log << "entered " + h; });
    QObject::connect(&popover, &LinkPopover::openRequested, [this](const QString& h) { log << "open " + h; });
    QObject::connect(&popover, &LinkPopover::copyRequested, [this](const QString& h) { log << "copy " + h; });
    QObject::connect(&popover, &LinkPopover::breakRequested, [this] { log << "break"; });
    QObject::connect(&popover, &LinkPopover::dismissed, [this] { log << "dismissed"; });
  }
  QStringList log;
};

// A popover shown over a window with a button beside it.
struct Shown {
  Shown() {
    // The popover covers x from 300 to 563 and y from 100 to 242 of the window, well clear of the
    // button at its top left, so a click on the button is a click outside the popover.
    window.setGeometry(0, 0, 700, 400);
    button = new QPushButton(QStringLiteral("Other"), &window);
    button->setGeometry(10, 10, 100, 30);
    window.show();
    popover.move(window.mapToGlobal(QPoint(300, 100)));
    // The address is set before show(), because showing is what selects it.
    popover.set_url(QStringLiteral("https://old.example/"));
    popover.show();
  }
  QWidget window;
  QPushButton* button;
  // Declared after the window, its parent, the popover is destroyed first and leaves the parent's
  // child list, so the window does not delete it a second time. The recorder comes last because it
  // needs a built popover to connect to.
  LinkPopover popover{&window};
  Recorder recorder{popover};
};

}  // namespace

class LinkPopoverTest : public QObject {
  Q_OBJECT

 private slots:
  void hasItsFixedGeometry() {
    LinkPopover popover;
    // The heights add up: the field ends at 36, the two action rows fill 43 to 97, a gap of 11
    // holds the divider, the break row fills 108 to 135, and 8 are left below. Across, 10 + 244 +
    // 10 makes 264. Moving a row means changing the points used in the tests below as well.
    QCOMPARE(popover.size(), QSize(264, 143));
    QCOMPARE(popover.edit()->geometry(), QRect(10, 8, 244, 28));
    QCOMPARE(LinkPopover::action_rect(0), QRect(0, 43, 264, 27));
    QCOMPARE(LinkPopover::action_rect(1), QRect(0, 70, 264, 27));
    QCOMPARE(LinkPopover::break_rect(), QRect(0, 108, 264, 27));
    QVERIFY(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!popover.edit()->isClearButtonEnabled());
    QCOMPARE(popover.edit()->font().pixelSize(), 11);
  }

  void showingSelectsTheAddress() {
    Shown shown;
    QTRY_VERIFY(shown.popover.edit()->hasFocus());
    QCOMPARE(shown.popover.edit()->selectedText(), QStringLiteral("https://old.example/"));
    // -1 stands for no row under the pointer.
    QCOMPARE(shown.popover.hover(), -1);
    // filtering() is true while the popover is open and must be false again once it has closed, as
    // the next test checks.
    QVERIFY(shown.popover.filtering());
  }

  void returnEntersTheTrimmedAddress() {
    Shown shown;
    QLineEdit* edit = shown.popover.edit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("  https://a.example/x  "));
    QTest::keyClick(edit, Qt::Key_Return);
    // The address is reported before the close, so a receiver that cleans up on dismissed() has
    // already had it.
    QCOMPARE(shown.recorder.log, QStringList({"entered https://a.example/x", "dismissed"}));
    QVERIFY(shown.popover.isHidden());
    QVERIFY(!shown.popover.filtering());
  }

  void aPressOnARowReportsItAndCloses_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QStringList>("log");
    // The row sends what the field holds now, trimmed, and not the address that set_url() gave
    // before.
    QTest::newRow("open, the edited address") << " https://new.example/ " << LinkPopover::action_rect(0).center()
                                              << QStringList{"open https://new.example/", "dismissed"};
    // An empty address is still reported; whoever receives the copy must deal with it.
    QTest::newRow("copy with an empty field")
        << "" << LinkPopover::action_rect(1).center() << QStringList{"copy ", "dismissed"};
    // The break signal carries no address, so the field's "x" must not show up in the log.
    QTest::newRow("break") << "x" << LinkPopover::break_rect().center() << QStringList{"break", "dismissed"};
  }
  void aPressOnARowReportsItAndCloses() {
    QFETCH(QString, field);
    QFETCH(QPoint, point);
    QFETCH(QStringList, log);
    Shown shown;
    shown.popover.edit()->setText(field);
    // The point is in the popover's own coordinates, the same ones action_rect() and break_rect()
    // use.
    QTest::mouseClick(&shown.popover, Qt::LeftButton, {}, point);
    QCOMPARE(shown.recorder.log, log);
    QVERIFY(shown.popover.isHidden());
  }

  void pressesBetweenTheRowsKeepItOpen_data() {
    QTest::addColumn<QPoint>("point");
    // The points fall in the strips the rows leave free: 102 and 105 lie between 97 and 108, x = 4
    // is left of the field's edge at 10, and 140 is below the break row's end at 135.
    QTest::newRow("the divider") << QPoint(100, 102);
    QTest::newRow("above the break row") << QPoint(100, 105);
    QTest::newRow("the margin left of the field") << QPoint(4, 20);
    QTest::newRow("the bottom margin") << QPoint(100, 140);
  }
  void pressesBetweenTheRowsKeepItOpen() {
    QFETCH(QPoint, point);
    Shown shown;
    QTest::mouseClick(&shown.popover, Qt::LeftButton, {}, point);
    QVERIFY(shown.recorder.log.isEmpty());
    QVERIFY(shown.popover.isVisible());
  }

  void aPressOutsideClosesAndStillReachesItsTarget() {
    Shown shown;
    QSignalSpy clicked(shown.button, &QPushButton::clicked);
    // One click must do both things: close the popover and still arrive at the button, which the
    // clicked() count proves was not swallowed.
    QTest::mouseClick(shown.button, Qt::LeftButton);
    QCOMPARE(shown.recorder.log, QStringList({"dismissed"}));
    QVERIFY(shown.popover.isHidden());
    QCOMPARE(clicked.count(), 1);
  }

  void escapeInTheFieldCloses() {
    Shown shown;
    QTest::keyClick(shown.popover.edit(), Qt::Key_Escape);
    // Only the dismissal is reported: Escape does not send the address, unlike Return.
    QCOMPARE(shown.recorder.log, QStringList({"dismissed"}));
    QVERIFY(shown.popover.isHidden());
  }

  void paintsBreakInDangerAndTheHoveredRow() {
    const auto& tokens = ThemeManager::instance().tokens();
    Shown shown;
    LinkPopover& popover = shown.popover;
    // The pointer must be on the row before the grab, since the hover fill is part of the picture
    // compared below.
    QTest::mouseMove(&popover, LinkPopover::action_rect(1).center());
    QCOMPARE(popover.hover(), 1);
    const QImage image = popover.grab().toImage();
    // Theme colours may be translucent, so the expected colours are blended over what lies beneath
    // before they are compared with pixels.
    const QColor panel = over(tokens.panel, Qt::transparent);
    const QRect copy = LinkPopover::action_rect(1);
    const QRect open = LinkPopover::action_rect(0);
    // Clear of icon and label: the hover fill on the copy row only.
    QCOMPARE_LE(distance(image.pixelColor(copy.right() - 3, copy.top() + 2), over(tokens.hover, panel)), 3);
    QCOMPARE_LE(distance(image.pixelColor(open.right() - 3, open.top() + 2), panel), 3);
    // The break label and icon in danger, the other rows' labels not.
    const QRect break_label(36, LinkPopover::break_rect().y(), 100, 27);
    QVERIFY(count_tinted(image, break_label, tokens.danger, {panel, tokens.text}) > 10);
    // The 14-pixel icon box starts at 115, 7 below the break row's top at 108, which centres it in
    // the row's 27 pixels.
    QVERIFY(count_tinted(image, QRect(13, 115, 14, 14), tokens.danger, {panel}) > 5);
    QCOMPARE(count_near(image, QRect(36, open.y(), 100, 27), tokens.danger, 10), 0);
    // The divider.
    QCOMPARE_LE(distance(image.pixelColor(130, 102), over(tokens.border, panel)), 3);
  }

  void aThemeChangeRestylesTheField() {
    ThemeManager& themes = ThemeManager::instance();
    LinkPopover popover;
    const QString before = popover.edit()->styleSheet();
    const kiv_app::ThemeMode mode = themes.mode();
    // Going to whichever mode is not current makes sure that the theme really changes.
    themes.setMode(mode == kiv_app::ThemeMode::dark ? kiv_app::ThemeMode::light : kiv_app::ThemeMode::dark);
    const QString after = popover.edit()->styleSheet();
    const QString accent = themes.tokens().accent.name();
    // The new values are copied out first and the mode is restored before the checks, so a failing
    // check cannot leave the other theme on for later tests.
    themes.setMode(mode);
    QVERIFY(after != before);
    QVERIFY(after.startsWith(QStringLiteral("QLineEdit { border:1px solid %1; border-radius:").arg(accent)));
  }

  void everyLinkGlyphDraws() {
    for (const int glyph : {0, 1, 2, 3}) {
      const QImage image = kiv_app::link_icon(LinkGlyph(glyph), Qt::red, 14).pixmap(14, 14).toImage();
      QVERIFY2(count_near(image, image.rect(), Qt::red, 80) > 0, qPrintable(QString::number(glyph)));
    }
    // 4 is one past the last glyph; a new glyph with that number has to move this check on and
    // join the list above.
    const QImage none = kiv_app::link_icon(LinkGlyph(4), Qt::red, 14).pixmap(14, 14).toImage();
    QCOMPARE(count_near(none, none.rect(), Qt::red, 80), 0);
    // Unlink is the link with a stroke across: more ink than the link.
    const auto ink = [](LinkGlyph glyph) {
      // Drawn at twice the size used above, the icons give the extra stroke more pixels to be
      // counted.
      const QImage image = kiv_app::link_icon(glyph, Qt::red, 28).pixmap(28, 28).toImage();
      return count_near(image, image.rect(), Qt::red, 80);
    };
    QVERIFY(ink(LinkGlyph::Unlink) > ink(LinkGlyph::Link));
  }
};

KIV_APP_TEST_MAIN(LinkPopoverTest)
#include "LinkPopoverTest.moc"
