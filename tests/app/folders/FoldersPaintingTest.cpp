// The folders panel's own painting: row heights and row painting of the
// delegate, drawn straight into images from built style options, and the
// small painted widgets of the panel's heads.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <functional>

#include "AppTest.h"
#include "FoldersTestSupport.h"
#include "app/folders/FoldersPainting.h"
#include "app/folders/MultiRootFileModel.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;
using kiv_app_test::FolderTree;

constexpr int kWidth = 320;
// What the image holds before a row is painted over it.
const QColor kGround(40, 40, 40);

const ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

QFont pixel_font(int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  return font;
}

QStyleOptionViewItem option_for(const QRect& rect, QStyle::State state, const QFont& font = pixel_font(11)) {
  QStyleOptionViewItem option;
  option.rect = rect;
  option.font = font;
  option.state = QStyle::State_Enabled | state;
  return option;
}

// The row of `index` painted into an image of the row's size.
QImage painted(const QModelIndex& index, QStyle::State state, const QFont& font = pixel_font(11), int width = kWidth) {
  // The delegate sizes the image itself: the first option gives only a width, the second the full
  // rectangle to paint in. Both need the same font, or the row would be painted at a height
  // measured for another.
  FoldersDelegate delegate;
  const QSize size = delegate.sizeHint(option_for(QRect(0, 0, width, 0), state, font), index);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(kGround);
  QPainter painter(&image);
  delegate.paint(&painter, option_for(QRect(QPoint(0, 0), size), state, font), index);
  return image;
}

// `colour` laid over the ground, as the row's fills come out.
QColor over_ground(const QColor& colour) {
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  pixel.fill(kGround);
  // The temporary painter ends with this statement, so the pixel is finished before it is read.
  // Blending through a painter rounds as the delegate's fills do, which lets tests compare for
  // equality.
  QPainter(&pixel).fillRect(0, 0, 1, 1, colour);
  return pixel.pixelColor(0, 0);
}

// Counts exact matches only. Antialiased edge pixels blended with the ground do not count, so text
// must be large enough to hold fully covered pixels.
int count_of(const QImage& image, const QColor& colour) {
  int found = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) found += image.pixelColor(x, y) == colour ? 1 : 0;
  return found;
}

// The colour of the most opaque pixel of a widget drawn over nothing: the
// colour it paints with, whatever the antialiasing left of its coverage.
QColor ink_of(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted and read.
    QPainter painter(&image);
    // Leaving out DrawWindowBackground keeps the widget's background from filling the image, which
    // would hide the ink.
    widget.render(&painter, {}, {}, QWidget::DrawChildren);
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  // Starts at alpha 0 and yields only to a higher alpha, so the first of equally opaque pixels
  // wins and a widget that draws nothing gives transparent black.
  QColor ink(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > ink.alpha()) ink = image.pixelColor(x, y);
  return ink;
}

// Allows 3 steps per channel for the rounding that partly transparent pixels suffer in conversion;
// alpha is left out, as coverage may stay below full.
bool close_to(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// A project section, a free folder with a file (the active root), a second
// free folder, and two folders both named "src".
struct Rows {
  // The order of members matters: the tester points at the model and goes first on destruction,
  // and the temporary folder is deleted last.
  FolderTree tree;
  Model model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

  Rows() {
    tree.make({"active/", "active/notes.md", "other/", "a/src/", "b/src/"});
    // A section without folders still brings a header row and the separator, which the tests look
    // up.
    model.set_projects({{"p", "Game", {}}});
    for (const char* folder : {"active", "other", "a/src", "b/src"}) model.add_root(tree.path(folder));
    model.set_active_root(tree.path("active"));
    // Children are listed lazily, so file() has a row to point at only once this folder is listed.
    model.fetchMore(root("active"));
  }
  QModelIndex root(const char* folder) const { return model.index(model.index_of_root(tree.path(folder)), 0); }
  QModelIndex file() const { return model.index(0, 0, root("active")); }
};

}  // namespace

class FoldersPaintingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ThemeManager::instance().initFromSettings(); }
  // The direction lives in a shared manager and the height test ends on graphite; Qt Test runs
  // this after each test function, failed ones too.
  void cleanup() { ThemeManager::instance().setDirection(ThemeDirection::slate); }

  void rowHeightsFollowDensityAndFont() {
    Rows rows;
    FoldersDelegate delegate;
    const auto height = [&](const QModelIndex& index, const QFont& font) {
      return delegate.sizeHint(option_for(QRect(0, 0, kWidth, 0), {}, font), index).height();
    };
    const QFont big = pixel_font(40);
    // A 40-pixel font needs more than the 24 or 28 pixels of a slate row, so the text height plus
    // 8 decides.
    const int big_height = QFontMetrics(big).height() + 8;
    struct Case {
      ThemeDirection direction;
      QModelIndex index;
      QFont font;
      int expected;
    };
    const QModelIndex header = rows.model.index(rows.model.header_row(QStringLiteral("p")), 0);
    const QModelIndex separator = rows.model.index(rows.model.separator_row(), 0);
    // Roots that share a name get 12 more pixels, so "a/src" is 28 + 12 = 40 high in slate. The
    // separator stays at 36 even with the big font.
    const QList<Case> cases = {
        {ThemeDirection::slate, rows.root("active"), pixel_font(11), 28},
        {ThemeDirection::slate, rows.file(), pixel_font(11), 24},
        {ThemeDirection::slate, rows.root("a/src"), pixel_font(11), 28 + 12},
        {ThemeDirection::slate, header, pixel_font(11), 36},
        {ThemeDirection::slate, separator, big, 36},
        {ThemeDirection::slate, rows.file(), big, big_height},
        {ThemeDirection::graphite, rows.root("active"), pixel_font(11), 24},
        {ThemeDirection::graphite, rows.file(), pixel_font(11), 22},
        {ThemeDirection::graphite, rows.root("b/src"), big, big_height + 12},
    };
    for (const Case& c : cases) {
      ThemeManager::instance().setDirection(c.direction);
      QCOMPARE(height(c.index, c.font), c.expected);
    }
  }

  void backgroundsFollowTheRowState() {
    Rows rows;
    const QColor wash = over_ground(tokens().accentDim);
    const QColor hover = over_ground(with_alpha(tokens().accent, 0.06));
    struct Case {
      const char* name;
      QModelIndex index;
      QStyle::State state;
      QColor bar;   // x 0 and 1
      QColor fill;  // the far right, where nothing else is drawn
    };
    // Active and selected rows share one look, an accent bar two pixels wide beside the wash; a
    // hovered row has no bar of its own, so its bar and fill colours are equal.
    const QList<Case> cases = {
        {"active root", rows.root("active"), {}, tokens().accent, wash},
        {"selected file", rows.file(), QStyle::State_Selected, tokens().accent, wash},
        {"hovered root", rows.root("other"), QStyle::State_MouseOver, hover, hover},
        {"plain root", rows.root("other"), {}, kGround, kGround},
    };
    for (const Case& c : cases) {
      const QImage image = painted(c.index, c.state);
      const int y = image.height() / 2;
      QVERIFY2(image.pixelColor(0, y) == c.bar && image.pixelColor(1, y) == c.bar, c.name);
      QVERIFY2(image.pixelColor(2, y) == c.fill && image.pixelColor(kWidth - 2, y) == c.fill, c.name);
    }

    // 36 is the slate height of a header, and comparing whole images compares their sizes too. A
    // header must leave the ground as it was, even when selected.
    QImage untouched(kWidth, 36, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(kGround);
    const QModelIndex header = rows.model.index(rows.model.header_row(QStringLiteral("p")), 0);
    QCOMPARE(painted(header, QStyle::State_Selected), untouched);
  }

  void aMissingActiveRootHasAFaintName() {
    Rows rows;
    const QFont font = pixel_font(24);
    QVERIFY(count_of(painted(rows.root("active"), {}, font), tokens().text) > 0);
    // Only the folder on disk goes; the model is not told. The row stays the active root and must
    // still lose its normal text colour.
    QVERIFY(QDir(rows.tree.path("active")).removeRecursively());
    const QImage missing = painted(rows.root("active"), {}, font);
    QVERIFY(rows.root("active").data(Model::ActiveRole).toBool());
    QCOMPARE(count_of(missing, tokens().text), 0);
    QVERIFY(count_of(missing, tokens().textFaint) > 0);
  }

  void aNarrowRowPaintsWithoutItsName() {
    Rows rows;
    for (const QModelIndex& index : {rows.root("a/src"), rows.file()}) {
      const QImage image = painted(index, QStyle::State_Selected, pixel_font(11), 30);
      QCOMPARE(image.width(), 30);
    }
  }

  void headWidgetsPaintInTheirTokens() {
    DotsButton dots;
    dots.resize(kHeadActionSize, kHeadActionSize);
    QVERIFY(close_to(ink_of(dots), tokens().textFaint));
    // Sets by hand the attribute Qt gives a widget under the pointer, so no mouse event is needed.
    dots.setAttribute(Qt::WA_UnderMouse, true);
    QVERIFY(close_to(ink_of(dots), tokens().textDim));

    UnsavedMark mark;
    mark.resize(14, 14);
    QVERIFY(close_to(ink_of(mark), tokens().warn));

    QToolButton button;
    init_head_action(&button, QStringLiteral("+"), QStringLiteral("Open Folder"));
    QCOMPARE(button.objectName(), QStringLiteral("foldersAction"));
    QCOMPARE(button.text(), QStringLiteral("+"));
    QCOMPARE(button.toolTip(), QStringLiteral("Open Folder"));
    QCOMPARE(button.size(), QSize(22, 22));
    QCOMPARE(button.minimumSize(), button.maximumSize());
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(button.autoRaise());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::FoldersPaintingTest)
#include "FoldersPaintingTest.moc"
