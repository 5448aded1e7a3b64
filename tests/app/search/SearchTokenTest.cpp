// The search chips: names and size by kind, which icon each paints and
// where, the menu switch with its style rule, and the order of the chips'
// style sheet.
#include "AppTest.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <memory>

#include "app/find/FindIcon.h"
#include "app/search/SearchToken.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

using namespace kiv_app;

Q_DECLARE_METATYPE(TokenKind)

namespace {

// Two distinct pure colours: an icon painted in the other one's colour cannot pass for the
// expected image.
const QColor kCross(255, 0, 0);
const QColor kChevron(0, 255, 0);

enum class Painted { Nothing, Cross, Chevron };

// One fixed pixel format for each grab lets the images be compared directly and painted on.
QImage image_of(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The smallest rectangle holding every pixel where the two images differ.
QRect difference(const QImage& a, const QImage& b) {
  // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. Equal images
  // therefore return an empty box. `b` must be at least as large as `a`.
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope. It lets the enum be a column of test data.
Q_DECLARE_METATYPE(Painted)

class SearchTokenTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> row_;

  // The fixed width makes a chip and its twin equally large, whatever padding a menu adds. The row
  // owns the chip, so cleanup() deletes it.
  SearchToken* chip(TokenKind kind, bool has_menu) {
    auto* token = new SearchToken(kind, row_.get());
    token->setText(QStringLiteral("chip"));
    token->setFixedWidth(90);
    token->set_has_menu(has_menu);
    token->show();
    return token;
  }

 private slots:
  void init() {
    // Qt reports a faulty style sheet only as a warning, which this turns into a failure. Qt
    // forgets such patterns after each test function, so the call belongs here.
    QTest::failOnWarning(QRegularExpression("style ?sheet", QRegularExpression::CaseInsensitiveOption));
    row_ = std::make_unique<QWidget>();
    row_->setStyleSheet(token_qss(ThemeManager::instance().tokens()));
    row_->resize(400, 40);
    row_->show();
  }
  void cleanup() { row_.reset(); }

  void kindsNameTheChips_data() {
    QTest::addColumn<TokenKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("scope") << TokenKind::Scope << "scopeToken";
    QTest::newRow("lock") << TokenKind::Lock << "lockToken";
    QTest::newRow("set") << TokenKind::Set << "setToken";
    QTest::newRow("pattern") << TokenKind::Pattern << "patternToken";
    QTest::newRow("add") << TokenKind::Add << "addToken";
  }
  void kindsNameTheChips() {
    QFETCH(TokenKind, kind);
    QFETCH(QString, name);
    // Made without a parent, so the style sheet of row_ plays no part in the sizes checked below.
    SearchToken token(kind);
    QCOMPARE(token.objectName(), name);
    QCOMPARE(token.kind(), kind);
    QCOMPARE(token.height(), 20);
    QCOMPARE(token.minimumHeight(), 20);
    QCOMPARE(token.maximumHeight(), 20);
    QCOMPARE(token.iconSize(), QSize(11, 11));
    // The Tab key can reach the chip, but a click does not take the focus from where it was.
    QCOMPARE(token.focusPolicy(), Qt::TabFocus);
    QCOMPARE(token.property("hasMenu"), QVariant(false));
    QCOMPARE(token.property("warn"), QVariant(false));
  }

  // Each chip is compared with a twin without icons on which the expected
  // icon is painted by hand into the last 14 pixels.
  void paintsTheCrossOrTheChevron_data() {
    QTest::addColumn<TokenKind>("kind");
    QTest::addColumn<bool>("hasMenu");
    QTest::addColumn<Painted>("painted");
    // The kind decides before the menu does: a set chip shows its cross even when it has a menu.
    QTest::newRow("set with a menu: cross") << TokenKind::Set << true << Painted::Cross;
    QTest::newRow("set: cross") << TokenKind::Set << false << Painted::Cross;
    QTest::newRow("pattern: cross") << TokenKind::Pattern << false << Painted::Cross;
    QTest::newRow("scope with a menu: chevron") << TokenKind::Scope << true << Painted::Chevron;
    QTest::newRow("scope without a menu: nothing") << TokenKind::Scope << false << Painted::Nothing;
    QTest::newRow("lock with a menu: chevron") << TokenKind::Lock << true << Painted::Chevron;
  }
  void paintsTheCrossOrTheChevron() {
    QFETCH(TokenKind, kind);
    QFETCH(bool, hasMenu);
    QFETCH(Painted, painted);
    SearchToken* token = chip(kind, hasMenu);
    token->set_cross_color(kCross);
    token->set_chevron_color(kChevron);
    // Takes the same kind and menu, so its background, text and padding match the chip. It gets no
    // icon colours, and that is the one difference.
    SearchToken* twin = chip(kind, hasMenu);
    twin->move(100, 0);
    QVERIFY(QTest::qWaitForWindowExposed(row_.get()));
    // Neither is hovered.
    QTest::mouseMove(row_.get(), QPoint(300, 30));

    const QImage actual = image_of(*token);
    QImage expected = image_of(*twin);
    // For a chip 90 pixels wide this is x 76 to 86 and y 4 to 14.
    const QRect box(token->width() - 14, 4, 11, 11);
    if (painted != Painted::Nothing) {
      QPainter painter(&expected);
      find_icon(painted == Painted::Cross ? FindGlyph::Close : FindGlyph::Chevron,
                painted == Painted::Cross ? kCross : kChevron, 11)
          .paint(&painter, box);
    }
    QCOMPARE(actual, expected);
    // The twin is grabbed again because `expected` may have been painted on by now.
    const QRect changed = difference(actual, image_of(*twin));
    QCOMPARE(changed.isEmpty(), painted == Painted::Nothing);
    // The icon stays in x w-14 .. w-4 and y 4 .. 14 of the 20-pixel chip.
    QCOMPARE(token->height(), 20);
    // Uniting with the box leaves it unchanged only if the changed pixels lie inside it.
    if (!changed.isEmpty()) QCOMPARE(changed.united(box), box);
  }

  void aMenuSwitchesThePopupModeAndThePadding() {
    SearchToken* token = chip(TokenKind::Scope, false);
    // Undoes the fixed width of 90 set by chip().
    token->setMinimumWidth(0);
    token->setMaximumWidth(QWIDGETSIZE_MAX);
    QCOMPARE(token->popupMode(), QToolButton::DelayedPopup);
    const int plain_width = token->sizeHint().width();
    token->set_has_menu(true);
    QCOMPARE(token->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(token->property("hasMenu"), QVariant(true));
    QCOMPARE(token->has_menu(), true);
    // The right padding grows from 6 to 18 pixels.
    QCOMPARE(token->sizeHint().width(), plain_width + 12);
    token->set_has_menu(false);
    QCOMPARE(token->popupMode(), QToolButton::DelayedPopup);
    // Returning to the first width shows that the style rule is also dropped again when the menu
    // goes.
    QCOMPARE(token->sizeHint().width(), plain_width);
  }

  void theStyleSheetKeepsItsRuleOrder() {
    const QString qss = token_qss(ThemeManager::instance().tokens());
    const QStringList selectors{
        "QToolButton#scopeToken, QToolButton#lockToken, QToolButton#setToken, QToolButton#patternToken, "
        "QToolButton#addToken {",
        "QToolButton#scopeToken {",
        "QToolButton#lockToken {",
        "QToolButton#lockToken[warn=\"true\"] {",
        "QToolButton#scopeToken[hasMenu=\"true\"], QToolButton#lockToken[hasMenu=\"true\"], "
        "QToolButton#setToken, QToolButton#patternToken {",
        "QToolButton#scopeToken::menu-indicator, QToolButton#lockToken::menu-indicator {",
        "QToolButton#scopeToken:hover, QToolButton#lockToken:hover, QToolButton#patternToken:hover {",
        "QToolButton#setToken {",
        "QToolButton#patternToken {",
        "QToolButton#addToken {",
        "QToolButton#addToken:hover {",
        "QLineEdit#filterEdit {"};
    qsizetype at = -1;
    for (const QString& selector : selectors) {
      // Each search begins behind the previous match, which enforces the order. It also skips
      // false hits: "QToolButton#addToken {" already occurs as the tail of the first group. Order
      // matters because, of rules that are equally specific, the later one wins.
      const qsizetype found = qss.indexOf(selector, at + 1);
      QVERIFY2(found > at, qPrintable(selector));
      at = found;
    }
    // One opening brace for each of the twelve selectors, so a rule added to the sheet must be
    // listed here as well.
    QCOMPARE(qss.count('{'), selectors.size());
    QVERIFY(qss.contains("1px dashed " + css_rgba(ThemeManager::instance().tokens().borderStrong)));
  }
};

KIV_APP_TEST_MAIN(SearchTokenTest)
#include "SearchTokenTest.moc"
