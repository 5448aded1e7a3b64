// The picture tab: what it refuses before and after the plug-in decodes,
// fitting and actual size, wheel zoom and its limits, the checkerboard, and
// copying. Pictures come from ImageMagick's convert through the real
// pixel_codec plug-in; the limits are tested with a plug-in that answers
// what the test asks.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <dlfcn.h>
#include <memory>

#include "AppTest.h"
#include "ImagePluginControl.h"
#include "PictureTools.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/viewers/ImageViewerWidget.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::ImageViewerWidget;

// Lets the scripted reply serve as a test data column; it must precede the class that uses it so.
Q_DECLARE_METATYPE(TpImageAnswer)

namespace {

// `dy` is in eighths of a degree, so 120 is one notch of a common wheel, and positive values zoom
// in. The event goes to the viewport's centre and carries no pixel delta.
void wheel(QWidget* viewport, int dy) {
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &event);
}

void double_click(QWidget* viewport) {
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
}

// Compares the whole key sequence against the tab's own actions and gives null when none matches,
// so callers check the result before using it.
QAction* action_for(const QWidget& tab, const QKeySequence& keys) {
  for (QAction* action : tab.actions())
    if (action->shortcut() == keys) return action;
  return nullptr;
}

}  // namespace

class ImageViewerWidgetTest : public QObject {
  Q_OBJECT

  editor::PluginManager real;
  editor::PluginManager scripted;
  // Both plug-in pointers stay null until initTestCase() has loaded them; the tests then share
  // them.
  const editor::LoadedPlugin* pixel = nullptr;
  const editor::LoadedPlugin* fixture = nullptr;
  // Sets what the scripted plug-in replies to the next load. It and `counts` are looked up in that
  // plug-in's library, so they are usable only while it stays loaded.
  TpImageAnswerFn answer = nullptr;
  TpImageCountsFn counts = nullptr;
  QTemporaryDir dir;

  // `size` is written as width x height, for example "100x80". The default fill is one plain
  // colour, enough for tests that look at size and zoom.
  QString picture(const QString& name, const QString& size, const QString& fill = QStringLiteral("xc:#3070c0")) {
    return picture_tools::convert(dir, name, {QStringLiteral("-size"), size, fill});
  }
  // The tab gets its size and is shown before a file is loaded, so the first fit works on the
  // window the test asked for.
  std::unique_ptr<ImageViewerWidget> shown(QSize size) {
    auto tab = std::make_unique<ImageViewerWidget>();
    tab->resize(size);
    tab->show();
    return tab;
  }
  // A tab of `size` showing `path` through the real plug-in.
  std::unique_ptr<ImageViewerWidget> showing(const QString& path, QSize size) {
    // Null when the load fails, which is why callers verify the pointer before using it.
    auto tab = shown(size);
    if (!tab->load_file(pixel, kiv_app::to_fs_path(path))) return nullptr;
    return tab;
  }

 private slots:
  void initTestCase() {
    pixel = real.load_one(KIV_PLUGIN_DIR "/pixel_codec.so");
    fixture = scripted.load_one(KIV_TEST_IMAGE_PLUGIN);
    QVERIFY(pixel && fixture);
    // dlsym gives an untyped pointer, so nothing checks that these types match the library's
    // functions. They have to change together with it.
    answer = reinterpret_cast<TpImageAnswerFn>(::dlsym(fixture->handle, TP_IMAGE_ANSWER));
    counts = reinterpret_cast<TpImageCountsFn>(::dlsym(fixture->handle, TP_IMAGE_COUNTS));
    QVERIFY(answer && counts);
  }

  void aFileOverTheLimitNeverReachesThePlugin() {
    // The scripted plug-in refuses as well, so load_file fails for both sizes and only the number
    // of reads tells them apart: one byte over the limit gives 0, exactly the limit gives 1.
    const TpImageAnswer refuse{EDITOR_ERR_INVALID, 0, 0, 0, 0, 0, 0};
    for (const qint64 size : {ImageViewerWidget::kMaxFileBytes + 1, ImageViewerWidget::kMaxFileBytes}) {
      const QString path = dir.filePath(QStringLiteral("sparse-%1.png").arg(size));
      QFile file(path);
      // Growing an empty file sets its size without writing data, which keeps a file of the
      // limit's size cheap.
      QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
      file.close();
      answer(&refuse);
      ImageViewerWidget tab;
      QVERIFY(!tab.load_file(fixture, kiv_app::to_fs_path(path)));
      QCOMPARE(counts().reads, size > ImageViewerWidget::kMaxFileBytes ? 0 : 1);
      QFile::remove(path);
    }
    ImageViewerWidget tab;
    // Two refusals that need no scripted reply: a good picture without a plug-in, and a plug-in
    // without a file.
    QVERIFY(!tab.load_file(nullptr, kiv_app::to_fs_path(picture(QStringLiteral("none.png"), "4x4"))));
    QVERIFY(!tab.load_file(pixel, kiv_app::to_fs_path(dir.filePath(QStringLiteral("missing.png")))));
  }

  void onlyAResultWithinItsLimitsIsShown_data() {
    QTest::addColumn<TpImageAnswer>("reply");
    QTest::addColumn<bool>("shown");
    // Four bytes a pixel and no padding between rows. The width is widened to 64 bits before
    // multiplying, so the byte count cannot wrap; 8000 x 4000 gives 128000000. The last two flags
    // ask for pixels and a free function.
    const auto good = [](std::uint32_t w, std::uint32_t h) {
      return TpImageAnswer{EDITOR_OK, w, h, w * 4, std::uint64_t(w) * 4 * h, 1, 1};
    };
    // The limit counts pixels and includes its end: 8000 x 4000 = 32000000 is shown, and one more
    // row, 32008000, is refused.
    QTest::newRow("8000 x 4000: the budget") << good(8000, 4000) << true;
    QTest::newRow("8000 x 4001: over it") << good(8000, 4001) << false;
    TpImageAnswer failed = good(4, 4);
    // The reply still carries pixels and a free function, so the tab has to release them although
    // the status is an error.
    failed.status = EDITOR_ERR_INVALID;
    QTest::newRow("a failure that set free") << failed << false;
    TpImageAnswer no_pixels = good(4, 4);
    no_pixels.with_pixels = 0;
    QTest::newRow("no pixels") << no_pixels << false;
    TpImageAnswer short_buffer = good(4, 4);
    // Four rows of 16 bytes need 64, so this is one byte short.
    short_buffer.size = 63;
    QTest::newRow("fewer bytes than rows") << short_buffer << false;
    TpImageAnswer no_stride = good(4, 4);
    // With a stride of 0, stride times height is 0 and a size of 1 would satisfy a check on that
    // product alone. The stride has to be compared with the row's width too.
    no_stride.stride = 0;
    no_stride.size = 1;
    QTest::newRow("rows of no bytes") << no_stride << false;
  }
  void onlyAResultWithinItsLimitsIsShown() {
    QFETCH(TpImageAnswer, reply);
    QFETCH(bool, shown);
    const QString path = picture(QStringLiteral("scripted.png"), "2x2");
    answer(&reply);
    ImageViewerWidget tab;
    QSignalSpy changed(&tab, &ImageViewerWidget::pathChanged);
    QCOMPARE(tab.load_file(fixture, kiv_app::to_fs_path(path)), shown);
    QCOMPARE(counts().reads, 1);
    // Exactly one free for each reply that offers it, whether the picture is shown or refused:
    // none would leak the buffer, two would release it twice.
    QCOMPARE(counts().frees, reply.with_free ? 1 : 0);
    QCOMPARE(changed.count(), shown ? 1 : 0);
    QCOMPARE(tab.picture().isNull(), !shown);
    // A refused reply leaves the tab as if nothing had been opened: no picture, no source size, no
    // path and no pathChanged signal.
    if (!shown) {
      QCOMPARE(tab.picture_source_size(), QSize(-1, -1));
      QVERIFY(tab.path_empty());
      return;
    }
    QCOMPARE(tab.picture().size(), QSize(int(reply.width), int(reply.height)));
    QCOMPARE(tab.picture().format(), QImage::Format_RGBA8888);
    // The scripted source size is twice that of the pixels, so a tab that reported the decoded
    // size as the file's own would fail here.
    QCOMPARE(tab.picture_source_size(), QSize(int(reply.width) * 2, int(reply.height) * 2));
    // The plug-in's buffer has been given back by now, as the count of frees shows, so the picture
    // must hold its own pixels.
    QCOMPARE(tab.picture().pixelColor(0, 0), QColor(0x7F, 0x7F, 0x7F, 0x7F));
  }

  // Fitting shrinks but does not enlarge: 100 x 80 in a 900 x 700 window stays at 1.0, and so it
  // does after the window grows, while the tab still counts as fitting.
  void aSmallPictureShowsAtActualSizeWhateverTheWindow() {
    const auto tab = showing(picture(QStringLiteral("small.png"), "100x80"), {900, 700});
    QVERIFY(tab);
    QVERIFY(tab->fitting());
    QCOMPARE(tab->zoom(), 1.0);
    QCOMPARE(tab->shown_item()->transformationMode(), Qt::FastTransformation);
    QVERIFY(!tab->graphics_view()->renderHints().testFlag(QPainter::SmoothPixmapTransform));
    tab->resize(1200, 900);
    // The layout may follow the resize later, so this waits for the new width before the zoom is
    // read.
    QTRY_COMPARE(tab->graphics_view()->viewport()->width(), 1200);
    QCOMPARE(tab->zoom(), 1.0);
    QVERIFY(tab->fitting());
    QCOMPARE(tab->picture_source_size(), QSize(100, 80));
    QCOMPARE(kiv_app::help::context_of(tab.get()), kiv_app::help::kImagesLink);
  }

  // 800 / 2000 = 0.4 is smaller than 600 / 1000 = 0.6, so the width decides the fit. A shrunk
  // picture is smoothed; at actual size its pixels stay sharp.
  void aLargePictureFitsAndDoubleClicksToggle() {
    const auto tab = showing(picture(QStringLiteral("large.png"), "2000x1000"), {800, 600});
    QVERIFY(tab);
    QWidget* viewport = tab->graphics_view()->viewport();
    QVERIFY(tab->fitting());
    QVERIFY(tab->zoom() < 1.0);
    // The aspect is kept: the wide picture spans the viewport's width, less
    // the view's small fitting margin.
    const QRect shown = tab->graphics_view()->mapFromScene(tab->shown_item()->boundingRect()).boundingRect();
    QVERIFY2(std::abs(shown.width() - viewport->width()) <= 6, qPrintable(QString::number(shown.width())));
    QVERIFY(std::abs(shown.height() * 2 - shown.width()) <= 3);
    QCOMPARE(tab->shown_item()->transformationMode(), Qt::SmoothTransformation);

    double_click(viewport);
    QCOMPARE(tab->zoom(), 1.0);
    QVERIFY(!tab->fitting());
    QCOMPARE(tab->shown_item()->transformationMode(), Qt::FastTransformation);
    double_click(viewport);
    QVERIFY(tab->fitting());
    QVERIFY(tab->zoom() < 1.0);
  }

  // The zoom is multiplied by 1.0015 to the power of the wheel delta, so ten notches of 120 give
  // 1.0015^1200, about 6.04.
  void theWheelZoomsWithinItsLimits() {
    const auto tab = showing(picture(QStringLiteral("wheel.png"), "100x80"), {600, 400});
    QVERIFY(tab);
    QWidget* viewport = tab->graphics_view()->viewport();
    for (int step = 0; step < 10; ++step) wheel(viewport, 120);
    QVERIFY2(std::abs(tab->zoom() - std::pow(1.0015, 1200)) < 1e-6, qPrintable(QString::number(tab->zoom())));
    QVERIFY(std::abs(tab->zoom() - 6.04) < 0.01);
    QVERIFY(!tab->fitting());
    // Thirty more notches would reach over 1000, so the zoom stops at its upper limit of 32.
    for (int step = 0; step < 30; ++step) wheel(viewport, 120);
    QCOMPARE(tab->zoom(), 32.0);
    // Sixty notches down from 32 would give less than 0.001, so the zoom stops at its lower limit
    // of 0.02.
    for (int step = 0; step < 60; ++step) wheel(viewport, -120);
    QVERIFY(std::abs(tab->zoom() - 0.02) < 1e-9);
    QCOMPARE(tab->shown_item()->transformationMode(), Qt::SmoothTransformation);
    // A purely sideways wheel is not a zoom.
    wheel(viewport, 0);
    QVERIFY(std::abs(tab->zoom() - 0.02) < 1e-9);
  }

  // The fit starts near 800 / 1600 = 0.5 and one notch raises it to about 0.6. That zoom must
  // survive the resize; asking for a fit then gives about 640 / 1600 = 0.4.
  void afterAWheelZoomOnlyAskingFitsAgain() {
    const auto tab = showing(picture(QStringLiteral("refit.png"), "1600x1200"), {800, 600});
    QVERIFY(tab);
    QWidget* viewport = tab->graphics_view()->viewport();
    wheel(viewport, 120);
    const double zoomed = tab->zoom();
    tab->resize(640, 480);
    QTRY_COMPARE(tab->graphics_view()->width(), 640);
    QCOMPARE(tab->zoom(), zoomed);

    QAction* fit = action_for(*tab, QKeySequence(Qt::CTRL | Qt::Key_1));
    QAction* actual = action_for(*tab, QKeySequence(Qt::CTRL | Qt::Key_0));
    QVERIFY(fit && actual);
    // With this context the keys work while the focus is inside this tab, so several open tabs can
    // share them without clashing.
    QCOMPARE(fit->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    QCOMPARE(actual->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    fit->trigger();
    QVERIFY(tab->fitting());
    const double fitted = tab->zoom();
    QVERIFY(fitted < zoomed);
    tab->resize(320, 240);
    QTRY_COMPARE(tab->graphics_view()->width(), 320);
    // Having been asked to fit, the tab follows resizes again: about 320 / 1600 = 0.2 now.
    QVERIFY(tab->zoom() < fitted);
    actual->trigger();
    QCOMPARE(tab->zoom(), 1.0);
    QVERIFY(!tab->fitting());
  }

  void theCheckerboardStaysWhileThePictureMoves() {
    const auto tab = showing(picture(QStringLiteral("band.png"), "3000x60", QStringLiteral("xc:#ff8000")), {600, 400});
    QVERIFY(tab);
    tab->zoom_actual();
    QGraphicsView* view = tab->graphics_view();
    const QColor base_colour = view->palette().color(QPalette::Base);
    const QRgb base = base_colour.rgb();
    // The second colour is derived from the palette's base, darker on a light theme and lighter on
    // a dark one, so the test holds under either. It must match how the view picks it.
    const QRgb alt = (base_colour.lightness() > 127 ? base_colour.darker(112) : base_colour.lighter(135)).rgb();
    const auto grab = [view] { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage before = grab();
    // The squares are 12 pixels wide and start at the viewport's corner with the second colour:
    // (11, 11) is still in the first square, (12, 0) and (0, 12) lie in its neighbours, and (12,
    // 12) is on the diagonal.
    QCOMPARE(before.pixel(0, 0), alt);
    QCOMPARE(before.pixel(11, 11), alt);
    QCOMPARE(before.pixel(12, 0), base);
    QCOMPARE(before.pixel(12, 12), alt);
    QCOMPARE(before.pixel(0, 12), base);
    // If the two colours were equal, the pixel checks above would hold without a pattern.
    QVERIFY(alt != base);

    // The strip is 3000 wide in a 600 window, so there is room to scroll by 500. That is no
    // multiple of 12, so a pattern that moved along would not line up again.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 500);
    const QImage after = grab();
    const QRect band = view->mapFromScene(tab->shown_item()->boundingRect()).boundingRect();
    // Keeps the compared part inside the viewport; the next check makes sure that over 100 rows
    // are left to compare above the strip.
    const int top_of_band = std::min(band.top(), view->viewport()->height());
    QVERIFY(top_of_band > 100);
    QCOMPARE(after.copy(0, 0, after.width(), top_of_band), before.copy(0, 0, before.width(), top_of_band));
  }

  void copyPutsThePictureOnTheClipboard() {
    ImageViewerWidget empty;
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Without a picture, copying must leave the clipboard as it was rather than put an empty image
    // there.
    empty.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    const auto tab = showing(picture(QStringLiteral("copy.png"), "7x5"), {300, 200});
    QVERIFY(tab);
    tab->copy();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(7, 5));
  }

  void theTabWritesNothing() {
    const QString path = picture(QStringLiteral("kept.png"), "3x3");
    // Read before the tab opens the file, so a write at any later step, loading included, would
    // show in the comparison at the end.
    const QByteArray bytes = picture_tools::bytes_of(path);
    const auto tab = showing(path, {300, 200});
    QVERIFY(tab);
    QVERIFY(tab->is_read_only());
    QVERIFY(!tab->is_dirty());
    QVERIFY(!tab->save());
    // Saving elsewhere is refused as well: no new file appears, and the tab keeps the path it was
    // opened with.
    QVERIFY(!tab->save_as(kiv_app::to_fs_path(dir.filePath(QStringLiteral("other.png")))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("other.png"))));
    QCOMPARE(picture_tools::bytes_of(path), bytes);
    QCOMPARE(tab->current_path(), kiv_app::to_fs_path(path));
  }
};

KIV_APP_TEST_MAIN(ImageViewerWidgetTest)
#include "ImageViewerWidgetTest.moc"
