// Files of one very long line through the text view: painted from the first
// turn of the event loop after binding, the line's real end shown after
// Ctrl+End and after the column marks come in, glyphs that never overlap,
// and typing at the end.
#include "AppTest.h"

#include <QScrollBar>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "PaintedText.h"
#include "TextViewTestSupport.h"
#include "app/editor/EditController.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using kiv_app::TextView;

namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr int kWaitMs = 120000;

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One line of `bytes` bytes of Latin and Cyrillic words, no line break.
std::string mixed_line(std::uint64_t bytes) {
  static const char* const kWords[] = {"alpha ", "гамма ", "value ", "ключ ", "x "};
  std::string text;
  text.reserve(bytes + 16);
  for (std::uint64_t i = 0; text.size() < bytes; ++i) text += kWords[i % std::size(kWords)] + std::to_string(i % 97);
  return text;
}

// The text of the painted row at `row` past the gutter.
QString painted_row(TextView& view, int row) {
  return painted_text::row(painted_text::of(*view.viewport()), row * view.line_height() + view.ascent(),
                           view.gutter_width());
}

// No glyph of a painted row starts before the one left of it ends.
bool glyphs_apart(TextView& view, int row) {
  std::vector<painted_text::Run> runs = painted_text::of(*view.viewport());
  const double baseline = row * view.line_height() + view.ascent();
  std::erase_if(runs, [&](const painted_text::Run& run) {
    return std::abs(run.baseline - baseline) > 1 || run.x < view.gutter_width();
  });
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i - 1].x + runs[i - 1].width > runs[i].x + 0.5) return false;
  }
  return !runs.empty();
}

}  // namespace

class TextViewLongLineTest : public QObject {
  Q_OBJECT

 private slots:
  void aLongLineOpensPaintsAndEditsAtItsEnd_data() {
    QTest::addColumn<std::uint64_t>("size");
    QTest::newRow("1 MiB") << kMiB;
    QTest::newRow("16 MiB") << 16 * kMiB;
    QTest::newRow("64 MiB") << 64 * kMiB;
  }
  void aLongLineOpensPaintsAndEditsAtItsEnd() {
    QFETCH(std::uint64_t, size);
    const std::string text = mixed_line(size);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("line.txt")).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    const QString head = QString::fromUtf8(text.substr(0, 64));
    const QString tail = QString::fromUtf8(text.substr(text.size() - 1024));

    editor::Document document;
    QVERIFY(document.load(path));
    kiv_app::BackgroundScheduler scheduler;
    TextView view;
    view.set_scheduler(&scheduler);
    kiv_app::EditController controller(&document, &view.carets());
    view.set_controller(&controller);
    QVERIFY(view_test::show_with_rows(view, 5, 500));
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);

    // One turn of the event loop after binding paints the line's start.
    view.setDocument(&document);
    QCoreApplication::processEvents();
    QVERIFY(counter.paints >= 1);
    QVERIFY2(head.startsWith(painted_row(view, 0).left(20)) && painted_row(view, 0).size() >= 20,
             qPrintable(painted_row(view, 0)));

    // The end, first while the cells are estimated, then once counted;
    // a key typed there shows at once.
    bool typed = false;
    for (const bool counted : {false, true}) {
      if (counted) {
        QTRY_VERIFY_WITH_TIMEOUT(view.layout_manager()->original_columns_known(), kWaitMs);
      } else if (view.layout_manager()->original_columns_known()) {
        continue;  // counted before the key could come
      }
      QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
      QCOMPARE(view.carets().primary().position, document.table().size());
      const QString end = typed ? tail + QStringLiteral("Q") : tail;
      const QString shown = painted_row(view, 0);
      QVERIFY2(shown.size() >= 20 && end.endsWith(shown), qPrintable(shown));
      QVERIFY(glyphs_apart(view, 0));
      if (!typed) {
        QTest::keyClick(&view, 'Q');
        typed = true;
        QCOMPARE(document.table().size(), text.size() + 1);
        const QString after = painted_row(view, 0);
        QVERIFY2(after.endsWith(tail.right(10) + QStringLiteral("Q")), qPrintable(after));
        QVERIFY(glyphs_apart(view, 0));
      }
    }
    const TextView::CaretSpot caret = view.caret_spot(view.carets().primary(), view.current_fold_view());
    QVERIFY(caret.valid);
    QVERIFY(caret.x >= view.gutter_width() && caret.x < view.gutter_width() + view.text_area_width());
    std::uint64_t code_points = 0;
    for (const char byte : text) code_points += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    QCOMPARE(view.layout_manager()->long_tally(0, document.table().size())->code_points, code_points + 1);
  }
};

KIV_APP_TEST_MAIN(TextViewLongLineTest)
#include "TextViewLongLineTest.moc"
