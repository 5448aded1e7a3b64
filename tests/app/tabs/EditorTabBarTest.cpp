/*
 * Drives a real tab bar and checks its geometry, its painted pixels and the signals it sends on
 * clicks. Helpers build a bar from a list of tabs, grab it as an image and count or box pixels of
 * a colour, which the tests compare with the tokens of the current theme. The theme is shared by
 * the whole process, so it is set back before each test and must be chosen before a bar is
 * grabbed. Tests that use the mouse or hovering show the bar first and wait until it is exposed.
 */
#include <QImage>
#include <QSignalSpy>
#include <cmath>
#include <memory>

#include "AppTest.h"
#include "app/settings/FontManager.h"
#include "app/tabs/EditorTabBar.h"
#include "app/theme/ThemeManager.h"

using kiv_app::EditorTabBar;
using kiv_app::ThemeDirection;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;

// Makes the enums usable as column types in the data tables that QFETCH reads.
Q_DECLARE_METATYPE(ThemeDirection)
Q_DECLARE_METATYPE(ThemeMode)

namespace {

const kiv_app::ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

// The change outlives the test that makes it; init() undoes it for the next one.
void use_theme(ThemeDirection direction, ThemeMode mode) {
  ThemeManager::instance().setDirection(direction);
  ThemeManager::instance().setMode(mode);
}

struct TabSpec {
  QString text;
  QString path;
  // Independent of a star in the text: a test that wants both must give both.
  bool dirty = false;
};

// A bar wide enough to leave empty space after its tabs.
std::unique_ptr<EditorTabBar> bar_with(const QList<TabSpec>& tabs, int current) {
  auto bar = std::make_unique<EditorTabBar>();
  for (const TabSpec& tab : tabs) {
    const int index = bar->addTab(tab.text);
    // The bar takes the path from the tool tip and the dirty state from the tab data, so both are
    // set along with the title.
    bar->setTabToolTip(index, tab.path);
    bar->setTabData(index, tab.dirty);
  }
  bar->setCurrentIndex(current);
  bar->resize(900, bar->sizeHint().height());
  return bar;
}

// Counts exact matches only, so pixels blended at a smoothed edge are left out. QRect's bottom()
// and right() are the last row and column inside it, hence the <= in both loops.
int count_of(const QImage& image, const QRect& area, const QColor& color) {
  int found = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      found += image.pixelColor(x, y) == color ? 1 : 0;
  }
  return found;
}

// The box of the pixels in `area` that are not `background`.
QRect ink_box(const QImage& image, const QRect& area, const QColor& background) {
  // Starts null, and uniting a null rectangle with a pixel gives that pixel. An area without ink
  // therefore returns QRect(), which callers test for.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

QImage grabbed(EditorTabBar& bar) {
  // RGB32 has no alpha, so pixels compare equal to opaque theme colours. Image and widget
  // coordinates agree at a device pixel ratio of 1, which the pixel checks rely on.
  return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Delivers the move straight to the bar without moving the real pointer. No button is held, so it
// cannot start a drag, and it has been handled by the time the function returns.
void hover(EditorTabBar& bar, const QPoint& position) {
  QMouseEvent move(QEvent::MouseMove, position, bar.mapToGlobal(position), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &move);
}

}  // namespace

class EditorTabBarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kiv_app::FontManager::registerUserFonts();
    // The interface font has advances in fractions of a pixel.
    kiv_app::FontManager::instance().applyGlobal();
  }
  // Runs before every test function and every data row, so a theme chosen by one never reaches the
  // next.
  void init() { use_theme(ThemeDirection::slate, ThemeMode::dark); }

  void tabWidthFollowsTheTitleWithinItsClamp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("measured");
    QTest::newRow("plain") << "notes.txt"
                           << "notes.txt";
    QTest::newRow("dirty") << "notes.txt*"
                           << "notes.txt";
    // Only the last star is the dirty sign; one before it belongs to the title and counts towards
    // the width.
    QTest::newRow("two stars") << "main.cpp**"
                               << "main.cpp*";
  }
  void tabWidthFollowsTheTitleWithinItsClamp() {
    QFETCH(QString, text);
    QFETCH(QString, measured);
    const auto bar = bar_with({{text, {}}}, 0);
    // The fractional advance is rounded up before the padding is added: 61.3 gives 62 plus
    // kTabPadding. The titles in the table must stay between the two clamp widths for this
    // equality to hold.
    QCOMPARE(bar->tabSizeHint(0),
             QSize(int(std::ceil(QFontMetricsF(bar->font()).horizontalAdvance(measured))) +
                       EditorTabBar::kTabPadding,
                   tokens().tabH));
    QCOMPARE(bar->shown_title(0), measured);
  }

  void emptyAndLongTitlesMeetTheClamp() {
    const auto bar = bar_with({{QString(), {}}, {QString(120, QLatin1Char('w')) + ".txt", {}}}, 0);
    QCOMPARE(bar->tabSizeHint(0).width(), EditorTabBar::kMinTabWidth);
    QCOMPARE(bar->tabSizeHint(1).width(), EditorTabBar::kMaxTabWidth);
    // The laid-out tab keeps the hinted width, so the bar has not squeezed it to fit.
    QCOMPARE(bar->tabRect(1).width(), EditorTabBar::kMaxTabWidth);
    const QString title = bar->shown_title(1);
    // U+2026 is the ellipsis; the elided title has to fit in what the padding leaves of the widest
    // tab.
    QVERIFY2(title.endsWith(QChar(0x2026)), qPrintable(title));
    QVERIFY(bar->fontMetrics().horizontalAdvance(title) <=
            EditorTabBar::kMaxTabWidth - EditorTabBar::kTabPadding);
  }

  void closeButtonSitsInsideTheRightEdge() {
    const auto bar = bar_with({{"a.txt", {}}, {"second-file.md", {}}}, 1);
    for (int index = 0; index < bar->count(); ++index) {
      const QRect tab = bar->tabRect(index);
      const QRect button = bar->close_rect(index);
      QCOMPARE(button.size(), QSize(14, 14));
      // right() is the last column inside the tab. For a tab 100 wide at x = 0 it is 99, so the
      // button covers columns 73 to 86 and leaves 13 free after it.
      QCOMPARE(button.left(), tab.right() - 26);
      QCOMPARE(button.top(), (tab.top() + tab.bottom()) / 2 - 7);
    }
  }

  void emptyBarKeepsTheThemeTabHeight_data() {
    QTest::addColumn<ThemeDirection>("direction");
    QTest::newRow("slate") << ThemeDirection::slate;
    QTest::newRow("graphite") << ThemeDirection::graphite;
  }
  void emptyBarKeepsTheThemeTabHeight() {
    QFETCH(ThemeDirection, direction);
    use_theme(direction, ThemeMode::light);
    EditorTabBar bar;
    // There is no tab to take a height from here, so the bar must supply the theme's height
    // itself.
    QCOMPARE(bar.sizeHint().height(), tokens().tabH);
    QCOMPARE(bar_with({{"a.txt", {}}}, 0)->tabSizeHint(0).height(), tokens().tabH);
  }

  void markExtensionComesFromThePathOrTheTitle() {
    // The first path has a dot in a directory name too, so the extension must come from the file
    // name; its capitals are kept. The second tab has no path and falls back on its title, where
    // both stars must go, although the shown title loses just one.
    const auto bar = bar_with({{"notes.MD*", "/home/me/a.b/notes.MD"},
                               {"a.markdown**", {}},
                               {"Makefile", "/src/Makefile"},
                               {"Untitled", {}}},
                              0);
    QCOMPARE(bar->mark_extension(0), QStringLiteral("MD"));
    QCOMPARE(bar->mark_extension(1), QStringLiteral("markdown"));
    QCOMPARE(bar->shown_title(1), QStringLiteral("a.markdown*"));
    QCOMPARE(bar->mark_extension(2), QString());
    QCOMPARE(bar->mark_extension(3), QString());
  }

  void accentBarFollowsTheChromeKind_data() {
    QTest::addColumn<ThemeDirection>("direction");
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<bool>("on_top");
    QTest::newRow("slate dark") << ThemeDirection::slate << ThemeMode::dark << true;
    QTest::newRow("slate light") << ThemeDirection::slate << ThemeMode::light << true;
    QTest::newRow("graphite dark") << ThemeDirection::graphite << ThemeMode::dark << false;
    QTest::newRow("graphite light") << ThemeDirection::graphite << ThemeMode::light << false;
  }
  void accentBarFollowsTheChromeKind() {
    QFETCH(ThemeDirection, direction);
    QFETCH(ThemeMode, mode);
    QFETCH(bool, on_top);
    use_theme(direction, mode);
    const auto bar = bar_with({{"a.txt", {}}, {"b.txt", {}}}, 1);
    const QImage image = grabbed(*bar);
    const QRect current = bar->tabRect(1);
    const QRect other = bar->tabRect(0);
    // One column short of the tab's width, because the last column holds the border. A tab 120
    // wide gives 119 columns in 2 rows, so exactly 238 accent pixels are expected.
    const QRect top_rows(current.left(), current.top(), current.width() - 1, 2);
    // bottom() is the last row inside the tab, so two rows start one above it.
    const QRect bottom_rows(current.left(), current.bottom() - 1, current.width() - 1, 2);
    const int bar_pixels = top_rows.width() * 2;
    QCOMPARE(count_of(image, on_top ? top_rows : bottom_rows, tokens().accent), bar_pixels);
    QCOMPARE(count_of(image, on_top ? bottom_rows : top_rows, tokens().accent), 0);
    QCOMPARE(count_of(image, other, tokens().accent), 0);
    // The current tab lies on the document's background, the others on chrome.
    const QPoint gap(current.left() + EditorTabBar::kMarkInset / 2, current.center().y());
    // The gap point lies halfway into the inset left of the file mark, where neither mark nor
    // title covers the background.
    QCOMPARE(image.pixelColor(gap), tokens().bg);
    // Shifting by the distance between the tabs' left edges lands on the same spot in the other
    // tab.
    QCOMPARE(image.pixelColor(gap - QPoint(current.left() - other.left(), 0)), tokens().chrome);
    QCOMPARE(image.pixelColor(bar->width() - 5, bar->height() / 2), tokens().chrome);
    // The border is the tab's last column alone.
    QCOMPARE(image.pixelColor(current.right() - 1, gap.y()), tokens().bg);
    QVERIFY(image.pixelColor(current.right(), gap.y()) != tokens().bg);
  }

  void dirtyMarkGivesWayToTheCrossOnlyOnTheHoveredCurrentTab() {
    const auto bar =
        bar_with({{"clean.txt", {}}, {"dirty.txt*", {}, true}, {"current.txt*", {}, true}}, 2);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    // The title may reach the button's first columns; the cross and the dot
    // keep clear of them.
    const auto inner = [&bar](int index) { return bar->close_rect(index).adjusted(2, 2, -2, -2); };
    const QRect clean = inner(0);
    const QRect background = inner(1);
    const QRect current = inner(2);

    QImage image = grabbed(*bar);
    // A clean tab in the background paints nothing where its button would be.
    QCOMPARE(ink_box(image, clean, tokens().chrome), QRect());
    const QRect button = bar->close_rect(1);
    // A 6 by 6 dot centred in the 14 by 14 button: with the button at x = 100 it covers columns
    // 104 to 109. The check below allows one more pixel on each side for smoothed edges.
    const QRect dot(button.left() + 7 - 3, button.top() + 7 - 3, 6, 6);
    QVERIFY(dot.adjusted(-1, -1, 1, 1).contains(ink_box(image, background, tokens().chrome)));
    // The dot is dim on a background tab and in the full text colour on the current one, which
    // tells the two apart below.
    QVERIFY(count_of(image, background, tokens().textDim) > 0);
    QVERIFY(count_of(image, current, tokens().text) > 0);

    hover(*bar, current.center());
    image = grabbed(*bar);
    // No pixel of the dot's colour is left, yet something is still drawn: the cross has replaced
    // the dot.
    QCOMPARE(count_of(image, current, tokens().text), 0);
    QVERIFY(!ink_box(image, current, tokens().bg).isNull());

    // Sent by hand because the real pointer was never over the bar; the dot must come back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.get(), &leave);
    QVERIFY(count_of(grabbed(*bar), current, tokens().text) > 0);
  }

  void onlyTheCurrentTabsCrossCloses() {
    const auto bar =
        bar_with({{"clean.txt", {}}, {"dirty.txt*", {}, true}, {"current.txt", {}}}, 2);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QSignalSpy closes(bar.get(), &QTabBar::tabCloseRequested);

    // On a tab that is not current, a click on the button's place must not close it, dirty or
    // clean.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->close_rect(1).center());
    QCOMPARE(closes.count(), 0);
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->close_rect(0).center());
    QCOMPARE(closes.count(), 0);
    // The click on the first tab's button selected that tab instead, which makes it current for
    // the clicks that follow.
    QCOMPARE(bar->currentIndex(), 0);
    // On the current tab, a left click beside the button and a right click on it must not close
    // either.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->tabRect(0).center() - QPoint(20, 0));
    QTest::mouseClick(bar.get(), Qt::RightButton, {}, bar->close_rect(0).center());
    QCOMPARE(closes.count(), 0);

    // The same spot that only selected the tab before now closes it, since the tab is current.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->close_rect(0).center());
    QCOMPARE(closes.count(), 1);
    // The signal carries the index of the tab to close.
    QCOMPARE(closes.at(0).at(0).toInt(), 0);
  }

  void doubleClickOnEmptySpaceAsksForANewTab() {
    const auto bar = bar_with({{"a.txt", {}}}, 0);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QSignalSpy requests(bar.get(), &EditorTabBar::newTabRequested);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(requests.count(), 0);
    // Ten pixels from the right edge of a bar 900 wide, well past its only tab.
    QTest::mouseDClick(bar.get(), Qt::RightButton, {}, QPoint(bar->width() - 10, 10));
    QCOMPARE(requests.count(), 0);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(bar->width() - 10, 10));
    // A double click is made of several press and release events, yet must ask for just one tab.
    QCOMPARE(requests.count(), 1);
  }
};

KIV_APP_TEST_MAIN(EditorTabBarTest)
#include "EditorTabBarTest.moc"
