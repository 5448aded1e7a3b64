// The rich-text page view on its own: the sheet's geometry and colours, the
// fits, zooming, pictures kept inside the column, the undo history that
// laying out never touches, and Ctrl+wheel and Ctrl+click.
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QWheelEvent>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/ReadingColors.h"

using kiv_app::PaperTextEdit;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using viewer_test::distance;

namespace {

// A page view shown at `width` x `height` with a line of plain text.
struct ShownPaper {
  // `ok` records whether the window was exposed instead of asserting it here, because QVERIFY only
  // returns from the function it stands in. A test checks `ok` first, since geometry and grabs
  // mean little before the window is shown.
  explicit ShownPaper(int width, int height = 400) {
    paper.document()->setPlainText(QStringLiteral("Page text"));
    paper.resize(width, height);
    paper.show();
    ok = QTest::qWaitForWindowExposed(&paper);
  }
  PaperTextEdit paper;
  bool ok = false;
};

// The x of the first character in the widget's coordinates.
int text_left(const PaperTextEdit& paper) {
  // cursorRect() answers in viewport coordinates, and the viewport may start to the right of the
  // widget's edge. Adding its x gives a value comparable with pixel positions in a grab of the
  // whole widget.
  return paper.viewport()->x() + paper.cursorRect(QTextCursor(paper.document())).left();
}

QImage picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  return image;
}

// A picture named `name` (registered when `image` is not null) at the end
// of the page, with no size of its own.
void insert_picture(PaperTextEdit& paper, const QString& name, const QImage& image) {
  // With a null image the name is inserted but nothing is registered for it, which is how a test
  // gets a picture that cannot be resolved.
  if (!image.isNull()) paper.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextCursor cursor(paper.document());
  cursor.movePosition(QTextCursor::End);
  QTextImageFormat format;
  format.setName(name);
  cursor.insertImage(format);
}

// Without a picture this returns a default format, whose width is 0 and which has no ImageWidth
// property. A check that the property is absent therefore needs a second check that the picture is
// still there.
QTextImageFormat first_picture(const QTextDocument* document) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) return it.fragment().charFormat().toImageFormat();
  return {};
}

// `delta` goes in as the angle delta, where 120 is one notch of an ordinary wheel; the pixel delta
// stays empty. sendEvent() delivers at once, so scroll bar and signals can be checked right after
// the call.
void wheel(PaperTextEdit& paper, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF at(paper.viewport()->rect().center());
  QWheelEvent event(at, paper.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(paper.viewport(), &event);
}

// The move carries no pressed button, so it is plain hovering and not a selection drag. The
// modifiers travel in the event itself; no key press is simulated.
void move_mouse(PaperTextEdit& paper, const QPoint& at, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(QEvent::MouseMove, at, paper.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(paper.viewport(), &event);
}

// The middle of the first character of `word` in viewport coordinates.
QPoint point_on(const PaperTextEdit& paper, const QString& word) {
  // find() selects the first occurrence, so `word` must be on the page and its first match must be
  // the intended one. One position past the start lies inside the word, where a click cannot fall
  // on the boundary with the text before it.
  QTextCursor cursor = paper.document()->find(word);
  cursor.setPosition(cursor.selectionStart() + 1);
  return paper.cursorRect(cursor).center();
}

}  // namespace

// Each test builds its own PaperTextEdit, so zoom, document and undo stack start fresh; the theme
// is the one state the tests share. The expected numbers rest on a sheet 680 pixels wide at 100 %
// with a 56 pixel inset on both sides, which leaves a column of 568 for text and pictures.
class PaperTextEditTest : public QObject {
  Q_OBJECT

 private slots:
  void theSheetIsCentredOnTheCanvas_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("sheet_left");
    QTest::addColumn<int>("sheet_right");
    // (1000 - 680) / 2 = 160 is the first sheet pixel, and 160 + 680 - 1 = 839 the last one.
    QTest::newRow("wide, 100 %") << 1000 << 100 << 160 << 839;
    // The sheet is cut to the window here, so it covers pixels 0 to 599 and no canvas is left on
    // either side.
    QTest::newRow("narrower than the sheet") << 600 << 100 << 0 << 599;
    QTest::newRow("wide, 50 %: a 340 px sheet") << 1000 << 50 << 330 << 669;
  }
  void theSheetIsCentredOnTheCanvas() {
    QFETCH(int, width);
    QFETCH(int, zoom);
    QFETCH(int, sheet_left);
    QFETCH(int, sheet_right);
    ShownPaper shown(width);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    paper.set_zoom_percent(zoom);
    // This is the nominal width: in a window of 600 it still reports 680, although less of the
    // sheet is visible.
    QCOMPARE(paper.paper_width(), 680 * zoom / 100);
    // Even a window narrower than the sheet must not scroll sideways.
    QCOMPARE(paper.horizontalScrollBar()->maximum(), 0);

    const kiv_app::ReadingColors colors = kiv_app::reading_colors(ThemeManager::instance().tokens());
    const QImage shot = paper.grab().toImage();
    // A row close to the bottom edge lies well below the single line of text, so the sampled
    // pixels hold nothing but sheet or canvas.
    const int y = shot.height() - 5;
    QCOMPARE(shot.pixelColor(sheet_left, y), colors.paper);
    QCOMPARE(shot.pixelColor(sheet_right, y), colors.paper);
    // A sheet that starts at 0 has no pixel to its left, and reading x = -1 would be outside the
    // image.
    if (sheet_left > 0) QCOMPARE(shot.pixelColor(sheet_left - 1, y), colors.canvas);
    if (sheet_right < width - 1) QCOMPARE(shot.pixelColor(sheet_right + 1, y), colors.canvas);
    // The text keeps its inset from the sheet's side at any zoom.
    QVERIFY2(std::abs(text_left(paper) - (sheet_left + PaperTextEdit::kTextInset)) <= 1,
             qPrintable(QString::number(text_left(paper))));
  }

  void aThemeSwitchRecoloursThePage() {
    ShownPaper shown(1000);
    QVERIFY(shown.ok);
    ThemeManager& themes = ThemeManager::instance();
    const ThemeMode before = themes.mode();
    // Everything the checks need is collected while the other theme is on, and the old mode is
    // restored before the first check. A failing QCOMPARE leaves the function at once, so checking
    // earlier could hand the switched theme on to the tests that follow.
    themes.setMode(before == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    const kiv_app::ReadingColors colors = kiv_app::reading_colors(themes.tokens());
    const QImage shot = shown.paper.grab().toImage();
    const QColor ink = shown.paper.palette().color(QPalette::Text);
    themes.setMode(before);
    // In a window of 1000 the sheet runs from 160 to 839: x = 100 is canvas and x = 500 is paper.
    // The row at 300 is below the text.
    QCOMPARE(shot.pixelColor(100, 300), colors.canvas);
    QCOMPARE(shot.pixelColor(500, 300), colors.paper);
    QCOMPARE(ink, colors.ink);
    // Text drawn in that ink.
    QVERIFY(viewer_test::count_near(shot, QRect(216, 40, 100, 30), colors.ink, 40) > 0);
  }

  void fitsMeasureThePageArea_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit_width");
    QTest::addColumn<int>("fit_page");
    // 1020 / 680 = 150 %. The height would allow about 208 % (2000 / 961), so the width decides
    // the page fit too.
    QTest::newRow("1020 wide") << QSize(1020, 2000) << 150 << 150;
    // 300 / 680 would be 44 %, which is raised to the limit of 50.
    QTest::newRow("300 wide: at the lower limit") << QSize(300, 2000) << 50 << 50;
    // The one row where the fits differ: 1360 / 680 gives 200 % by width, while a height of 961
    // holds exactly one page at 100 %.
    QTest::newRow("a whole page 961 high") << QSize(1360, 961) << 200 << 100;
    // 4000 / 680 is about 588 % and 4000 / 961 about 416 %, so both fits are cut to 400.
    QTest::newRow("very wide: at the upper limit") << QSize(4000, 4000) << 400 << 400;
  }
  void fitsMeasureThePageArea() {
    QFETCH(QSize, size);
    QFETCH(int, fit_width);
    QFETCH(int, fit_page);
    ShownPaper shown(size.width(), size.height());
    QVERIFY(shown.ok);
    // The fits do not depend on the zoom the sheet has now.
    shown.paper.set_zoom_percent(130);
    QCOMPARE(shown.paper.fit_width_percent(), fit_width);
    QCOMPARE(shown.paper.fit_page_percent(), fit_page);
  }

  // With no area to measure, both fits must hand back the zoom in force. 130 is neither the
  // default nor a limit, so it can only come from the current zoom.
  void aPageAreaWithoutSizeFitsAtTheCurrentZoom() {
    ShownPaper shown(800);
    QVERIFY(shown.ok);
    shown.paper.set_zoom_percent(130);
    shown.paper.resize(0, 0);
    QTRY_VERIFY(shown.paper.viewport()->width() <= 0);
    QCOMPARE(shown.paper.fit_width_percent(), 130);
    QCOMPARE(shown.paper.fit_page_percent(), 130);
  }

  void layingOutKeepsTheUndoHistory() {
    ShownPaper shown(900);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    QTextDocument* page = paper.document();
    // Typing through the widget puts real steps on the undo stack. The modified flag is cleared
    // afterwards, so that a layout pass that marks the page as changed would show.
    QTest::keyClicks(&paper, QStringLiteral("typed"));
    page->setModified(false);
    const int steps = page->availableUndoSteps();
    QVERIFY(steps > 0);

    // The widths lie on both sides of the 680 pixel sheet, so the page is laid out with and
    // without canvas beside it. Running the event loop after each resize lets deferred layout work
    // happen before the next one.
    for (const int width : {700, 1200, 500}) {
      paper.resize(width, 400);
      QCoreApplication::processEvents();
    }
    paper.set_zoom_percent(150);
    QCOMPARE(page->availableUndoSteps(), steps);
    QVERIFY(!page->isModified());
    QVERIFY(page->toPlainText().contains(QStringLiteral("typed")));
    // The newest step must still be the typing. Had a layout change been recorded on top of it,
    // this undo would take that back and leave the word in place.
    page->undo();
    QVERIFY(!page->toPlainText().contains(QStringLiteral("typed")));
  }

  void aFreshDocumentStaysWithoutHistory() {
    ShownPaper shown(900);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    QTextDocument* page = paper.document();
    // Filling resets the root frame: the next layout gives the inset back.
    page->setHtml(QStringLiteral("<p>A new book</p>"));
    page->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img:wide")), picture(1200, 600));
    QTextCursor(page).insertImage(QStringLiteral("img:wide"));
    // Inserting the picture left undo steps and set the modified flag. Both are cleared, so
    // whatever shows up later comes from laying out alone.
    page->clearUndoRedoStacks();
    page->setModified(false);
    paper.resize(1100, 400);
    QCoreApplication::processEvents();
    paper.set_zoom_percent(120);
    paper.resize(700, 400);
    QCoreApplication::processEvents();
    QCOMPARE(page->availableUndoSteps(), 0);
    QVERIFY(!page->isModified());
    const QTextFrameFormat root = page->rootFrame()->frameFormat();
    // At 120 % the margins are still 56 and 40: the insets do not scale with the zoom.
    QCOMPARE(root.leftMargin(), 56.0);
    QCOMPARE(root.rightMargin(), 56.0);
    QCOMPARE(root.topMargin(), 40.0);
    // 680 * 120 / 100 = 816, less two insets of 56, gives 704. The nominal sheet counts and not
    // the window, which is only 700 wide by now.
    QCOMPARE(first_picture(page).width(), 816 - 112.0);
  }

  // The page is never shown, so the pass runs through the direct calls. Unlike on a fresh
  // document, resizing pictures here is recorded in the history, yet it must leave the modified
  // flag alone.
  void aPicturePassOnAnEditedDocumentIsOneUndoStep() {
    PaperTextEdit paper;
    QTextDocument* page = paper.document();
    QTextCursor(page).insertText(QStringLiteral("edited"));
    insert_picture(paper, QStringLiteral("img:a"), picture(1200, 600));
    insert_picture(paper, QStringLiteral("img:b"), picture(900, 300));
    page->setModified(false);
    paper.constrain_images();
    QVERIFY(!page->isModified());
    QCOMPARE(first_picture(page).width(), 568.0);
    // A second pass finds nothing to change.
    const int commands = page->availableUndoSteps();
    paper.constrain_images();
    QCOMPARE(page->availableUndoSteps(), commands);
    // One undo takes back the whole pass, and only it.
    page->undo();
    QVERIFY(!first_picture(page).hasProperty(QTextFormat::ImageWidth));
    // Each inserted picture is one object replacement character in the plain text. Two of them
    // prove that the undo removed the widths and not the pictures, which the check above could not
    // tell apart.
    QCOMPARE(page->toPlainText().count(QChar::ObjectReplacementCharacter), 2);
    QVERIFY(page->toPlainText().startsWith(QStringLiteral("edited")));
  }

  void zoomIsClampedAndReportedOnce_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("modified");
    // The start is 100 %, so each row that ends elsewhere is one change. The `modified` column
    // covers both states of the flag, as zooming may neither set nor clear it.
    QTest::newRow("below the range") << 30 << 50 << false;
    QTest::newRow("above the range") << 500 << 400 << true;
    QTest::newRow("inside") << 175 << 175 << false;
    QTest::newRow("unchanged") << 100 << 100 << true;
  }
  void zoomIsClampedAndReportedOnce() {
    QFETCH(int, asked);
    QFETCH(int, zoom);
    QFETCH(bool, modified);
    PaperTextEdit paper;
    paper.document()->setPlainText(QStringLiteral("text"));
    paper.document()->setModified(modified);
    QSignalSpy changes(&paper, &PaperTextEdit::zoomChanged);
    paper.set_zoom_percent(asked);
    // The second request already matches the clamped zoom and must stay silent: asking for 500
    // twice reports 400 once.
    paper.set_zoom_percent(asked);
    QCOMPARE(paper.zoom_percent(), zoom);
    QCOMPARE(changes.count(), zoom == 100 ? 0 : 1);
    if (zoom != 100) QCOMPARE(changes.first().first().toInt(), zoom);
    QCOMPARE(paper.document()->isModified(), modified);
  }

  void onlyDefaultSizedTextScales() {
    ShownPaper shown(900);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    QTextDocument* page = paper.document();
    // The first paragraph has no size of its own and follows the document's default font; the span
    // carries an explicit 20 pt. Zooming works through the default font, so only block 0 may grow.
    page->setHtml(QStringLiteral("<p>default size</p><p><span style='font-size:20pt'>explicit size</span></p>"));
    const auto height_of = [page](int block) {
      return page->documentLayout()->blockBoundingRect(page->findBlockByNumber(block)).height();
    };
    const qreal plain = height_of(0);
    const qreal explicit_size = height_of(1);
    paper.set_zoom_percent(200);
    QCOMPARE(page->defaultFont().pointSizeF(), paper.base_point_size() * 2);
    // The bound is 1.6 and not 2 because a block's height follows the font's metrics and need not
    // double exactly with the point size.
    QVERIFY2(height_of(0) > plain * 1.6, qPrintable(QStringLiteral("%1 -> %2").arg(plain).arg(height_of(0))));
    QCOMPARE(height_of(1), explicit_size);
  }

  void aDocumentWithoutPointSizeZoomsFromTwelve() {
    QWidget parent;
    QFont pixels = parent.font();
    // A font set in pixels reports -1 as its point size, and the child widget inherits it. There
    // is then no point size to scale, so 12 serves as the base: 12 * 1.5 = 18.
    pixels.setPixelSize(15);
    parent.setFont(pixels);
    PaperTextEdit paper(&parent);
    QVERIFY(paper.document()->defaultFont().pointSizeF() <= 0);
    QCOMPARE(paper.base_point_size(), 12.0);
    paper.set_zoom_percent(150);
    QCOMPARE(paper.document()->defaultFont().pointSizeF(), 18.0);
  }

  void picturesFitTheColumn_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("stored");
    // The column is 680 - 112 = 568, and the height follows in proportion: 600 * 568 / 1200 = 284.
    QTest::newRow("wider than the column") << 100 << QSize(1200, 600) << QSize(568, 284);
    QTest::newRow("narrower: its own size, explicitly") << 100 << QSize(300, 200) << QSize(300, 200);
    // 340 - 112 = 228 wide, and half of that high. The insets keep their 56 pixels, so the column
    // shrinks by more than half.
    QTest::newRow("at 50 %, a 340 px sheet") << 50 << QSize(1200, 600) << QSize(228, 114);
    // 1360 - 112 = 1248 is wider than the picture, which is stored at its own size and not
    // enlarged.
    QTest::newRow("at 200 %") << 200 << QSize(1200, 600) << QSize(1200, 600);
  }
  void picturesFitTheColumn() {
    QFETCH(int, zoom);
    QFETCH(QSize, natural);
    QFETCH(QSize, stored);
    PaperTextEdit paper;
    insert_picture(paper, QStringLiteral("img:p"), picture(natural.width(), natural.height()));
    paper.set_zoom_percent(zoom);
    // In the 100 % rows the zoom does not change, so this call is what makes sure a pass runs.
    paper.constrain_images();
    const QTextImageFormat format = first_picture(paper.document());
    QVERIFY(format.hasProperty(QTextFormat::ImageWidth));
    QCOMPARE(QSizeF(format.width(), format.height()), QSizeF(stored));
  }

  // Two ways for a picture to have no usable size: a name with no resource, and a resource whose
  // bytes are no image. Neither may get a width or add an undo step.
  void aPictureWithoutResourceIsLeftAlone() {
    PaperTextEdit paper;
    insert_picture(paper, QStringLiteral("img:missing"), QImage());
    paper.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img:junk")),
                                  QByteArray("not a picture"));
    insert_picture(paper, QStringLiteral("img:junk"), QImage());
    const int steps = paper.document()->availableUndoSteps();
    paper.constrain_images();
    QCOMPARE(paper.document()->availableUndoSteps(), steps);
    for (QTextBlock::iterator it = paper.document()->begin().begin(); !it.atEnd(); ++it)
      QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::ImageWidth));
  }

  void picturesAreFoundAgainAfterEdits() {
    // Each pass must resize exactly the pictures the page holds now, after
    // text was typed before them, a picture was added and one was deleted,
    // and after a new book was loaded.
    PaperTextEdit paper;
    QTextDocument* page = paper.document();
    page->setPlainText(QStringLiteral("start"));
    insert_picture(paper, QStringLiteral("img:a"), picture(1200, 600));
    paper.constrain_images();
    QTextCursor(page).insertText(QStringLiteral("typed before "));
    insert_picture(paper, QStringLiteral("img:b"), picture(900, 300));
    QTextCursor start(page);
    // This removes the first two characters, the "ty" of the typed words, and moves both pictures
    // back by two positions. A pass that relied on old positions would miss them.
    start.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
    start.removeSelectedText();
    // No direct constrain_images() from here on: the zoom change itself has to resize the
    // pictures. The column is 340 - 112 = 228, narrower than both.
    paper.set_zoom_percent(50);
    const auto widths = [page] {
      QList<qreal> seen;
      for (QTextBlock::iterator it = page->begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) seen << it.fragment().charFormat().toImageFormat().width();
      return seen;
    };
    QCOMPARE(widths(), (QList<qreal>{228, 228}));
    QTextCursor last(page);
    last.movePosition(QTextCursor::End);
    // The last character on the page is the second picture, so one picture remains. At 75 % the
    // column is 510 - 112 = 398.
    last.deletePreviousChar();
    paper.set_zoom_percent(75);
    QCOMPARE(widths(), (QList<qreal>{398}));
    // The new page refers to the two pictures by their names and does not register them again.
    page->setHtml(QStringLiteral("<p>new <img src='img:a'/> book <img src='img:b'/></p>"));
    paper.set_zoom_percent(100);
    QCOMPARE(widths(), (QList<qreal>{568, 568}));
    QCOMPARE(page->toPlainText().count(QChar::ObjectReplacementCharacter), 2);
  }

  void controlAndTheWheelZoomInsteadOfScrolling_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<int>>("notches");
    QTest::newRow("one notch") << 120 << QList<int>{1};
    // A step of less than a notch still counts as one in its direction, or slow trackpad movement
    // would not zoom: 15 gives 1 and -40 gives -1. A delta of 0 must send no signal.
    QTest::newRow("a trackpad's small step") << 15 << QList<int>{1};
    QTest::newRow("three notches back") << -360 << QList<int>{-3};
    QTest::newRow("a small step back") << -40 << QList<int>{-1};
    QTest::newRow("no movement") << 0 << QList<int>{};
  }
  void controlAndTheWheelZoomInsteadOfScrolling() {
    QFETCH(int, delta);
    QFETCH(QList<int>, notches);
    ShownPaper shown(700, 300);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    paper.document()->setPlainText(QString(QStringLiteral("line\n")).repeated(300));
    QScrollBar* scroll = paper.verticalScrollBar();
    // From the middle the page could move either way, so an unwanted scroll in either direction
    // would change the value.
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    QSignalSpy zooms(&paper, &PaperTextEdit::ctrlWheelZoomed);
    wheel(paper, delta, Qt::ControlModifier);
    QList<int> seen;
    for (const QList<QVariant>& zoom : zooms) seen << zoom.first().toInt();
    QCOMPARE(seen, notches);
    QCOMPARE(scroll->value(), position);
    // Without Control the same wheel scrolls.
    wheel(paper, -120, Qt::NoModifier);
    QVERIFY(scroll->value() > position);
    QCOMPARE(zooms.count(), notches.size());
  }

  void controlClickFollowsALinkAndKeepsTheCaret() {
    ShownPaper shown(800);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    paper.document()->setHtml(
        QStringLiteral("<p>Plain words then <a href='https://a.example/x'>the link</a> and more plain words.</p>"));
    QTextCursor caret(paper.document());
    // Position 2 lies inside "Plain", far from the link, so a caret moved by the Ctrl+click would
    // be noticed.
    caret.setPosition(2);
    paper.setTextCursor(caret);
    QSignalSpy links(&paper, &PaperTextEdit::linkActivated);

    QTest::mouseClick(paper.viewport(), Qt::LeftButton, Qt::ControlModifier, point_on(paper, QStringLiteral("link")));
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toString(), QStringLiteral("https://a.example/x"));
    QCOMPARE(paper.textCursor().position(), 2);

    // On plain text Ctrl+click places the caret as any click does.
    const QPoint more = point_on(paper, QStringLiteral("more"));
    QTest::mouseClick(paper.viewport(), Qt::LeftButton, Qt::ControlModifier, more);
    QCOMPARE(links.count(), 1);
    // "more" starts at position 30 and the click falls just after its first letter, which puts the
    // caret at 31.
    QVERIFY(paper.textCursor().position() > 30);
    // Without Control a click on the link only moves the caret.
    QTest::mouseClick(paper.viewport(), Qt::LeftButton, Qt::NoModifier, point_on(paper, QStringLiteral("link")));
    QCOMPARE(links.count(), 1);
  }

  void thePointerShowsWhatAClickWouldDo() {
    ShownPaper shown(800);
    QVERIFY(shown.ok);
    PaperTextEdit& paper = shown.paper;
    paper.document()->setHtml(QStringLiteral("<p>Some text and <a href='#end'>a link</a>.</p>"));
    const QPoint link = point_on(paper, QStringLiteral("link"));
    const QPoint text = point_on(paper, QStringLiteral("text"));
    QWidget* viewport = paper.viewport();

    move_mouse(paper, link, Qt::ControlModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Letting go of Control must restore the text cursor by itself, with no mouse move in between.
    // The key event goes to the editor, while the cursor shape is read from its viewport.
    QTest::keyRelease(&paper, Qt::Key_Control);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    move_mouse(paper, link, Qt::NoModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    move_mouse(paper, text, Qt::ControlModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
  }
};

KIV_APP_TEST_MAIN(PaperTextEditTest)
#include "PaperTextEditTest.moc"
