// The card the rich-text tab's dialogs are drawn as, the link dialog, and
// the format toolbar's icons the dialogs' headers use.
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/DocIcon.h"
#include "app/viewers/LinkDialog.h"
#include "app/viewers/RichDialogCard.h"

using kiv_app::DocGlyph;
using kiv_app::LinkDialog;
using kiv_app::RichDialogCard;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using viewer_test::count_near;

namespace {

// The colour a style sheet rule gives a property, as "#rrggbb" or as
// written; empty when the rule or the property is not there.
QString rule_value(const QString& sheet, const QString& selector, const QString& property) {
  // The " {" after the selector keeps longer selectors that start with the same text, such as one
  // ending in ":hover", from matching. For "QFrame#dialogCard { background:#202020; }" and
  // "background", the start is 11 characters past the property, its 10 letters and the colon, and
  // the value runs up to the semicolon. The sheet must write rules in just this spacing.
  const qsizetype rule = sheet.indexOf(selector + QStringLiteral(" {"));
  if (rule < 0) return {};
  const qsizetype end = sheet.indexOf(QLatin1Char('}'), rule);
  const qsizetype at = sheet.indexOf(property + QLatin1Char(':'), rule);
  // A property found past the closing brace belongs to a later rule, so it counts as missing here.
  if (at < 0 || at > end) return {};
  const qsizetype start = at + property.size() + 1;
  return sheet.mid(start, sheet.indexOf(QLatin1Char(';'), start) - start);
}

// Sets the theme mode for the life of the object.
struct ModeFor {
  // The initialiser reads the old mode before the body sets the new one. The destructor puts it
  // back even when a failed check returns early from a test, so the shared ThemeManager does not
  // carry the mode into the next test.
  explicit ModeFor(ThemeMode mode) : before(ThemeManager::instance().mode()) { ThemeManager::instance().setMode(mode); }
  ~ModeFor() { ThemeManager::instance().setMode(before); }
  ThemeMode before;
};

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row.
class LinkDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theCardIsBuiltAsDrawn() {
    RichDialogCard card(420);
    // The unequal margins, 32 above and 64 below, go with a shadow that is moved 24 down.
    QCOMPARE(card.layout()->contentsMargins(), QMargins(48, 32, 48, 64));
    // Equal minimum and maximum widths fix the card at the width passed in, whatever its content
    // asks for.
    QCOMPARE(card.card()->minimumWidth(), 420);
    QCOMPARE(card.card()->maximumWidth(), 420);
    QCOMPARE(card.header()->height(), 40);
    QVERIFY(card.isModal());
    QVERIFY(card.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(card.shadow()->blurRadius(), 64.0);
    QCOMPARE(card.shadow()->offset(), QPointF(0, 24));
    QVERIFY(card.primary_button()->isDefault());
    QCOMPARE(card.cancel_button()->text(), QStringLiteral("Cancel"));
    // A key hint shows only when there is one.
    card.set_header(QIcon(), QStringLiteral("Title"), QString());
    // The card is not shown in this test, so isVisible() would be false in both cases; isHidden()
    // tells whether the label itself was hidden.
    QVERIFY(card.kbd_label()->isHidden());
    card.set_header(QIcon(), QStringLiteral("Title"), QStringLiteral("Ctrl K"));
    QVERIFY(!card.kbd_label()->isHidden());
    // Fields: a mono one with its hint.
    QLineEdit* field = card.add_field(QStringLiteral("Address"), true, QStringLiteral("a hint"));
    QCOMPARE(field->objectName(), QStringLiteral("cardFieldMono"));
    QCOMPARE(field->height(), 30);
    QVERIFY(card.findChild<QLabel*>(QStringLiteral("cardFieldHint")) != nullptr);
    QCOMPARE(card.add_field(QStringLiteral("Text"), false, {})->objectName(), QStringLiteral("cardField"));
  }

  void aThemeSwitchRestylesAnOpenCard() {
    // Starting from dark makes the later switch to light a real change, whatever mode the run
    // began in. Declared before the card, it restores the mode only after the card is gone.
    ModeFor dark(ThemeMode::dark);
    RichDialogCard card(420);
    card.show();
    const QString sheet = card.card()->styleSheet();
    QCOMPARE(rule_value(sheet, QStringLiteral("QPushButton#cardPrimary"), QStringLiteral("color")),
             QStringLiteral("#10131a"));
    QCOMPARE(rule_value(sheet, QStringLiteral("QFrame#dialogCard"), QStringLiteral("background")),
             ThemeManager::instance().tokens().panel.name());
    // No events are processed between this call and the checks, so the open card must restyle
    // itself, shadow included, before setMode() returns.
    ThemeManager::instance().setMode(ThemeMode::light);
    QCOMPARE(rule_value(card.card()->styleSheet(), QStringLiteral("QPushButton#cardPrimary"), QStringLiteral("color")),
             QStringLiteral("#ffffff"));
    // tokens() is read again here because the expected colour is now the light theme's.
    QCOMPARE(card.shadow()->color(), ThemeManager::instance().tokens().shadowDialog);
    // The template's placeholders are all filled.
    QVERIFY(!card.card()->styleSheet().contains(QLatin1Char('%')));
  }

  void isCentredOnItsParentsWindow() {
    QWidget window;
    window.setGeometry(100, 80, 900, 700);
    // The parent is a small widget near the window's corner, its centre at about (134, 114) on the
    // screen, while the window's is (549, 429). Centring on the direct parent would therefore fail
    // the comparison.
    auto* inner = new QWidget(&window);
    inner->setGeometry(10, 10, 50, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RichDialogCard card(420, inner);
    card.show();
    QTRY_COMPARE(card.geometry().center(), window.geometry().center());
  }

  void escapeRejectsEnterAcceptsWhileInsertIsEnabled_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true << int(QDialog::Rejected);
    QTest::newRow("Enter") << int(Qt::Key_Return) << true << int(QDialog::Accepted);
    // A result of -1 means that finished() must not come at all; it differs from both Rejected (0)
    // and Accepted (1).
    QTest::newRow("Enter, Insert disabled") << int(Qt::Key_Return) << false << -1;
  }
  void escapeRejectsEnterAcceptsWhileInsertIsEnabled() {
    QFETCH(int, key);
    QFETCH(bool, enabled);
    QFETCH(int, result);
    LinkDialog dialog(QStringLiteral("here"), QString(), false);
    // Setting the button by hand, with the address left empty, makes the row alone decide whether
    // Enter may accept.
    dialog.primary_button()->setEnabled(enabled);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTRY_VERIFY(dialog.address_field()->hasFocus());
    // The key goes to the focused field, so it has to get past the line edit to act on the dialog.
    QTest::keyClick(dialog.address_field(), Qt::Key(key));
    if (result < 0) {
      QCOMPARE(finished.count(), 0);
      QVERIFY(dialog.isVisible());
    } else {
      QCOMPARE(finished.count(), 1);
      QCOMPARE(finished.first().first().toInt(), result);
    }
  }

  void aNewLinkOnSelectedText() {
    LinkDialog dialog(QStringLiteral("selected words"), QString(), false);
    dialog.show();
    QCOMPARE(dialog.title_label()->text(), QStringLiteral("Insert link"));
    QCOMPARE(dialog.kbd_label()->text(), QStringLiteral("Ctrl K"));
    QCOMPARE(dialog.text_field()->text(), QStringLiteral("selected words"));
    QVERIFY(dialog.address_field()->text().isEmpty());
    QTRY_VERIFY(dialog.address_field()->hasFocus());
    // The blanks typed at both ends show that href() returns the address trimmed.
    QTest::keyClicks(dialog.address_field(), QStringLiteral("  https://a.example/  "));
    QCOMPARE(dialog.href(), QStringLiteral("https://a.example/"));
    QCOMPARE(dialog.text(), QStringLiteral("selected words"));
  }

  void editingALinkSelectsItsAddress() {
    LinkDialog dialog(QStringLiteral("words"), QStringLiteral("#chapter-2"), true);
    dialog.show();
    QCOMPARE(dialog.title_label()->text(), QStringLiteral("Edit link"));
    QTRY_VERIFY(dialog.address_field()->hasFocus());
    // With the whole address selected, typing replaces the old one.
    QCOMPARE(dialog.address_field()->selectedText(), QStringLiteral("#chapter-2"));
    QCOMPARE(dialog.address_field()->objectName(), QStringLiteral("cardFieldMono"));
  }

  void everyDocGlyphDraws() {
    // The glyphs are numbered 0 to 12 without a gap. The tolerance of 80 also lets softened edge
    // pixels count as red.
    for (int glyph = 0; glyph <= 12; ++glyph) {
      const QImage image = kiv_app::doc_icon(DocGlyph(glyph), Qt::red, 16).pixmap(16, 16).toImage();
      QVERIFY2(count_near(image, image.rect(), Qt::red, 80) > 0, qPrintable(QString::number(glyph)));
    }
    // 13 is one past the last glyph and must draw nothing. Adding a glyph with that number makes
    // this fail, so the loop's bound and this number have to move up together.
    const QImage none = kiv_app::doc_icon(DocGlyph(13), Qt::red, 16).pixmap(16, 16).toImage();
    QCOMPARE(count_near(none, none.rect(), Qt::red, 80), 0);
  }
};

KIV_APP_TEST_MAIN(LinkDialogTest)
#include "LinkDialogTest.moc"
