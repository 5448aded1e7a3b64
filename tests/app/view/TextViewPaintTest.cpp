// What the text view paints, read back from grabs of its viewport at
// coordinates computed from the layout manager: the paint-layout cache,
// fills, markers, carets, the gutter and glyphs that line up with the carets.
#include "AppTest.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLine>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "PixelChecks.h"
#include "app/layout/QtParagraphShaper.h"
#include "app/settings/EditorSettings.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/theme/ThemeManager.h"
#include "app/editor/EditController.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/text/BufferLineIndex.h"

using kiv_app::Caret;
using kiv_app::SettingsStore;
using kiv_app::TextView;
using kiv_app::ThemeManager;
using kiv_app::ThemeTokens;
namespace settings = kiv_app::settings;

namespace {

constexpr int kWaitMs = 30000;

using kiv_app_test::distance;
using kiv_app_test::over;

bool near(const QColor& a, const QColor& b, int tolerance = 3) { return distance(a, b) <= tolerance; }

QString describe(const QColor& colour) {
  return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A shown view over a document, painted on demand.
struct Painted {
  explicit Painted(const std::string& text, int rows = 8, int width = 600, bool wrap = false) {
    document.replace_all(text);
    bind(rows, width, wrap);
  }
  Painted(const std::filesystem::path& path, int rows) {
    loaded = document.load(path);
    bind(rows, 600, false);
  }
  void bind(int rows, int width, bool wrap) {
    view.set_word_wrap(wrap);
    view.setDocument(&document);
    shown = view_test::show_with_rows(view, rows, width);
  }

  // The viewport as painted now, carets in their visible phase.
  QImage grab() {
    if (!view.caret_visible()) view.on_blink_tick();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  const editor::layout::LayoutManager& layout() const { return *view.layout_manager(); }
  // Rows counted for every line, as the sweep would leave them.
  void lay_out_all() { view.layout_manager()->lay_out_all(); }
  std::int64_t row_of(editor::LineNumber line, int sub_row) const {
    return layout().first_visual_row_of(line) + sub_row;
  }
  int y_of(editor::LineNumber line, int sub_row = 0) const {
    return static_cast<int>((row_of(line, sub_row) - view.verticalScrollBar()->value()) * view.line_height());
  }
  // The viewport x of the byte's boundary in its row.
  int x_of(editor::LineNumber line, int sub_row, std::uint64_t byte) const {
    const editor::layout::RowRef row = layout().row_at(row_of(line, sub_row));
    return view.gutter_width() - view.horizontalScrollBar()->value() +
           static_cast<int>(layout().x_at(line, sub_row, byte) + row.indent);
  }
  int x_of(editor::LineNumber line, std::uint64_t byte) const { return x_of(line, 0, byte); }
  int mid_y(editor::LineNumber line, int sub_row = 0) const { return y_of(line, sub_row) + view.line_height() / 2; }

  editor::Document document;
  TextView view;
  bool loaded = true;
  bool shown = false;
};

QColor base_colour(const TextView& view) { return view.palette().color(QPalette::Base); }

// True when some pixel of [x0, x1) × [y0, y1) differs from `background`
// (the faint markers too).
bool has_ink(const QImage& image, int x0, int x1, int y0, int y1, const QColor& background) {
  for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
      if (distance(image.pixelColor(x, y), background) > 12) return true;
  return false;
}

// The leftmost column of [x0, x1) with ink in rows [y0, y1), or -1.
int first_ink_column(const QImage& image, int x0, int x1, int y0, int y1, const QColor& background) {
  for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
    if (has_ink(image, x, x + 1, y0, y1, background)) return x;
  return -1;
}

void set_setting(QLatin1StringView key, const QVariant& value) { SettingsStore::instance().setValue(key, value); }

}  // namespace

class TextViewPaintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ThemeManager::instance().initFromSettings(); }

  void init() {
    set_setting(settings::kEditorLineNumbers, true);
    set_setting(settings::kEditorFoldMarkers, true);
    set_setting(settings::kEditorCurrentLine, false);
    set_setting(settings::kEditorWhitespace, QStringLiteral("none"));
    set_setting(settings::kEditorEolMarkers, false);
    set_setting(settings::kEditorCellGrid, true);
    set_setting(settings::kEditorCaretWidth, 1);
  }

  // A line of the longest shaped size keeps a layout even with "\r\n"
  // after it; one byte more is drawn from the row's bytes, tabs skipped
  // and each run at the layout manager's x.
  void longLinesAreDrawnWithoutALayout() {
    const std::uint64_t limit = kiv_app::kMaxShapedParagraphBytes;
    std::string long_line = "a\tb" + std::string(limit + 1 - 3, 'y');
    Painted painted(std::string(limit, 'x') + "\n" + long_line + "\nz");
    QVERIFY(painted.shown);
    painted.document.insert(limit, "\r", 0);
    QCOMPARE(painted.document.table().substr(limit, 2), std::string("\r\n"));
    QVERIFY(painted.view.ensure_paint_layout(0) != nullptr);
    QVERIFY(painted.view.ensure_paint_layout(1) == nullptr);
    QVERIFY(painted.view.ensure_paint_layout(2) != nullptr);

    const QImage image = painted.grab();
    const QColor base = base_colour(painted.view);
    const int top = painted.y_of(1);
    const int bottom = top + painted.view.line_height();
    QVERIFY2(!has_ink(image, painted.x_of(1, 1) + 1, painted.x_of(1, 2), top, bottom, base), "ink inside the tab");
    const int b_ink = first_ink_column(image, painted.x_of(1, 2), painted.x_of(1, 3), top, bottom, base);
    QVERIFY2(b_ink >= 0, "\"b\" not drawn at its x");
    QVERIFY(has_ink(image, painted.x_of(1, 0), painted.x_of(1, 1), top, bottom, base));
  }

  void editsDropPaintLayouts() {
    Painted painted("one\ntwo\nthree");
    QVERIFY(painted.shown);
    painted.grab();
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{3});
    painted.document.insert(painted.document.table().offset_of_line(1), "q", 0);
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{2});
    painted.grab();
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{3});
    painted.document.insert(1, "a\nb", 0);
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{0});
  }

  // The cache keeps the painted lines and 64 either side.
  void theCacheIsTrimmedAroundThePaintedLines() {
    Painted painted(view_test::numbered_lines(1000), 10);
    QVERIFY(painted.shown);
    painted.grab();
    painted.view.verticalScrollBar()->setValue(500);
    painted.grab();
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{10});  // the rows in view
    for (int line = 436; line <= 574; ++line) painted.view.ensure_paint_layout(static_cast<editor::LineNumber>(line));
    painted.view.ensure_paint_layout(435);
    painted.view.ensure_paint_layout(575);
    painted.grab();
    QCOMPARE(painted.view.paint_layout_count(), std::size_t{574 - 436 + 1});
  }

  void selectionOverALineBreakShowsASpaceWideBlock_data() {
    QTest::addColumn<std::uint64_t>("end");
    QTest::addColumn<bool>("widened");
    QTest::newRow("into the next line") << std::uint64_t{5} << true;
    QTest::newRow("up to the line break") << std::uint64_t{4} << false;
    QTest::newRow("up to the third letter") << std::uint64_t{3} << false;
  }
  void selectionOverALineBreakShowsASpaceWideBlock() {
    QFETCH(std::uint64_t, end);
    QFETCH(bool, widened);
    Painted painted("abc\ndef");
    QVERIFY(painted.shown);
    painted.view.carets().carets = {Caret::range(0, end)};
    const QImage image = painted.grab();
    const QColor base = base_colour(painted.view);
    const QColor selected = over(painted.view.palette().color(QPalette::Highlight), base);
    const int sp = painted.view.char_width();
    const int after = painted.x_of(0, 3);
    const int y = painted.mid_y(0);
    QVERIFY2(near(image.pixelColor(after - 1, painted.y_of(0) + 1), selected), "the letters are not selected");
    const QColor block = image.pixelColor(after + sp / 2, y);
    QVERIFY2(near(block, widened ? selected : base), qPrintable(describe(block)));
    QVERIFY(near(image.pixelColor(after + sp + 1, y), base));
  }

  void whitespaceMarkersFollowTheMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("select_space");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<bool>("arrow");
    QTest::newRow("selection, nothing selected") << QStringLiteral("selection") << false << false << false;
    QTest::newRow("selection, the space selected") << QStringLiteral("selection") << true << true << false;
    QTest::newRow("all") << QStringLiteral("all") << false << true << true;
    QTest::newRow("none") << QStringLiteral("none") << true << false << false;
  }
  void whitespaceMarkersFollowTheMode() {
    QFETCH(QString, mode);
    QFETCH(bool, select_space);
    QFETCH(bool, dot);
    QFETCH(bool, arrow);
    set_setting(settings::kEditorWhitespace, mode);
    Painted painted("a b\tc\nnext");
    QVERIFY(painted.shown);
    // The caret sits on the next line, so nothing of it is drawn on line 0.
    painted.view.carets().carets = {select_space ? Caret::range(1, 2) : Caret::at(8)};
    const QImage image = painted.grab();
    const QColor base = base_colour(painted.view);
    const QColor background = select_space ? over(painted.view.palette().color(QPalette::Highlight), base) : base;
    const int top = painted.y_of(0);
    const int bottom = top + painted.view.line_height();
    QCOMPARE(has_ink(image, painted.x_of(0, 1) + 1, painted.x_of(0, 2) - 1, top, bottom, background), dot);
    QCOMPARE(has_ink(image, painted.x_of(0, 3) + 1, painted.x_of(0, 4) - 1, top, bottom, base), arrow);
  }

  // The document's kind for a normalised CRLF file, every line's own
  // break in a document kept with the file's bytes.
  void lineBreakMarkersShowTheKindOfBreak() {
    QTemporaryDir temp;
    const std::filesystem::path small = temp.filePath(QStringLiteral("crlf.txt")).toStdString();
    std::ofstream(small, std::ios::binary) << "one\r\ntwo\r\nthree\n";
    Painted normalised(small, 5);
    QVERIFY(normalised.loaded && normalised.shown);
    QVERIFY(!normalised.document.raw_bytes());
    QCOMPARE(normalised.document.eol(), editor::EolKind::Crlf);
    for (editor::LineNumber line = 0; line < 3; ++line) QCOMPARE(normalised.view.eol_marker_kind(line), editor::EolKind::Crlf);
    QCOMPARE(normalised.view.eol_marker_kind(3), std::nullopt);

    const std::filesystem::path large = temp.filePath(QStringLiteral("large.txt")).toStdString();
    std::ofstream(large, std::ios::binary) << "one\r\ntwo\nthree\r\n" << std::string(editor::kLargeTextBytes, 'x');
    kiv_app::BackgroundScheduler scheduler;
    Painted raw(large, 5);
    QVERIFY(raw.loaded && raw.shown);
    QVERIFY(raw.document.raw_bytes());
    raw.view.set_scheduler(&scheduler);
    raw.view.start_line_index_job(0);
    QTRY_VERIFY_WITH_TIMEOUT(!raw.document.table().progressive(), kWaitMs);
    QCOMPARE(raw.view.eol_marker_kind(0), editor::EolKind::Crlf);
    QCOMPARE(raw.view.eol_marker_kind(1), editor::EolKind::Lf);
    QCOMPARE(raw.view.eol_marker_kind(2), editor::EolKind::Crlf);
    QCOMPARE(raw.view.eol_marker_kind(3), std::nullopt);

    // Drawn half a space after the text, only while the setting is on.
    const int sp = normalised.view.char_width();
    const auto marker = [&](Painted& painted) {
      const QImage image = painted.grab();
      const int x = painted.x_of(0, 3);
      return has_ink(image, x + 1, x + sp, painted.y_of(0), painted.y_of(0) + painted.view.line_height(),
                     base_colour(painted.view));
    };
    normalised.view.carets().carets = {Caret::at(normalised.document.table().offset_of_line(3))};
    QVERIFY(!marker(normalised));
    set_setting(settings::kEditorEolMarkers, true);
    QVERIFY(marker(normalised));
  }

  // While a large file is indexed the layout keeps the lines it was given
  // until the index completes, but every block that comes in moves the
  // estimated line starts. Here the dense first block promises ~200,000
  // lines of 20 bytes; the blocks after it have no newline, so the lines
  // painted at the bottom start past the end once they are in. The paint
  // must draw only the bytes there (it read past them before).
  void rowsOfLinesThatMovedPastTheEndPaintNothing() {
    QTemporaryDir temp;
    const std::filesystem::path path = temp.filePath(QStringLiteral("estimated.txt")).toStdString();
    {
      std::ofstream out(path, std::ios::binary);
      for (std::uint64_t written = 0; written < editor::kDefaultIndexBlockSize; written += 20)
        out << "a line of 19 bytes \n";
      out << std::string(editor::kLargeTextBytes, 'x');
    }
    set_setting(settings::kEditorWhitespace, QStringLiteral("all"));
    Painted painted(path, 5);
    QVERIFY(painted.loaded && painted.shown);
    QVERIFY(painted.document.table().progressive());
    const std::uint32_t promised = painted.document.table().line_count();
    painted.view.verticalScrollBar()->setValue(painted.view.verticalScrollBar()->maximum());
    const QImage before = painted.grab();
    QVERIFY(has_ink(before, painted.view.gutter_width(), before.width(), 0, before.height(), base_colour(painted.view)));

    // Every block but the last, so the index stays incomplete.
    editor::PieceTable& table = painted.document.mutable_table();
    const std::uint64_t blocks = table.index_block_count();
    for (std::uint64_t block = 1; block + 1 < blocks; ++block) {
      painted.document.ingest_index_block(block, editor::scan_block(table.original_block_bytes(block)),
                                          table.version());
    }
    QVERIFY(table.progressive());
    QVERIFY(table.line_count() < promised / 2);
    const QImage after = painted.grab();
    QVERIFY(!has_ink(after, painted.view.gutter_width(), after.width(), 0, after.height(), base_colour(painted.view)));
  }

  void theCompositionCursorDecidesThePrimaryCaret_data() {
    QTest::addColumn<int>("cursor");
    QTest::newRow("hidden") << -1;
    QTest::newRow("at the start") << 0;
    QTest::newRow("after two") << 2;
  }
  void theCompositionCursorDecidesThePrimaryCaret() {
    QFETCH(int, cursor);
    set_setting(settings::kEditorCaretWidth, 2);
    Painted painted("abc\n");
    QVERIFY(painted.shown);
    painted.view.carets().carets = {Caret::at(1)};
    painted.view.set_preedit(QStringLiteral("xy"), cursor, {});
    const QImage image = painted.grab();
    const QColor accent = ThemeManager::instance().tokens().accent;
    const int spot = painted.x_of(0, 1);
    const int y = painted.y_of(0) + 1;
    for (const int at : {0, 1, 2}) {
      const int x = spot + painted.view.preedit_width(at);
      const bool expected = at == cursor;
      QVERIFY2(near(image.pixelColor(x, y), accent) == expected && near(image.pixelColor(x + 1, y), accent) == expected,
               qPrintable(QStringLiteral("caret at composition unit %1: %2").arg(at).arg(describe(image.pixelColor(x, y)))));
    }
  }

  // A three-row line: its number, dot, triangle and diff bar on its first
  // row only; the current-line band on all three.
  void aWrappedLineShowsItsGutterMarksOnItsFirstRow() {
    set_setting(settings::kEditorCurrentLine, true);
    const std::string words = "word word word word word word word word word word word word word word ";
    Painted painted("header " + words + words + "\n  child\nend", 12, 300, true);
    QVERIFY(painted.shown);
    TextView& view = painted.view;
    QVERIFY(painted.layout().layout_of(0).rows.size() >= 3);
    painted.lay_out_all();
    view.set_breakpoint_lines({0});
    view.set_diff_markers({{TextView::DiffMarker::kAdded, 0, 1}});
    view.carets().carets = {Caret::at(0)};
    const QImage image = painted.grab();
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const QColor base = base_colour(view);
    const QColor band = over(tokens.activeLine, base);
    const int G = view.gutter_width();
    const int c = view.char_width();
    const int L = view.line_height();
    for (int sub_row = 0; sub_row < 3; ++sub_row) {
      const int y = painted.y_of(0, sub_row);
      const bool first = sub_row == 0;
      const QString at = QStringLiteral("row %1").arg(sub_row);
      QVERIFY2(has_ink(image, G - 14 - 3 * c, G - 14, y, y + L, band) == first, qPrintable(at + ": number"));
      QVERIFY2(near(image.pixelColor(8 + c / 2, y + L / 2), QColor::fromRgb(TextView::kBreakpointDot)) == first,
               qPrintable(at + ": breakpoint dot"));
      QVERIFY2(has_ink(image, 8 + c, 8 + 2 * c, y, y + L, band) == first, qPrintable(at + ": fold triangle"));
      QVERIFY2(near(image.pixelColor(G - 3, y + 1), tokens.add) == first, qPrintable(at + ": diff bar"));
      QVERIFY2(near(image.pixelColor(image.width() - 2, y + 1), band), qPrintable(at + ": current-line band"));
    }
    QVERIFY(near(image.pixelColor(image.width() - 2, painted.y_of(1) + 1), base));
  }

  void aCaretAtAWrapPointFollowsItsAffinity() {
    const std::string words = "word word word word word word word word word word word word word word ";
    Painted painted(words + words, 8, 300, true);
    QVERIFY(painted.shown);
    painted.lay_out_all();
    const editor::layout::RowRef second = painted.layout().row_at(1);
    QVERIFY(second.line == 0 && !second.first_row);
    for (const int affinity : {1, 0}) {
      Caret caret = Caret::at(second.start);
      caret.row_end_affinity = affinity;
      painted.view.carets().carets = {caret};
      const TextView::CaretSpot spot = painted.view.caret_spot(caret, painted.view.current_fold_view());
      const int sub_row = affinity == 1 ? 0 : 1;
      QVERIFY(spot.valid);
      QCOMPARE(spot.row, std::int64_t{sub_row});
      QCOMPARE(spot.x, painted.x_of(0, sub_row, second.start));
      const QImage image = painted.grab();
      QVERIFY(near(image.pixelColor(spot.x, painted.mid_y(0, sub_row)), ThemeManager::instance().tokens().accent));
      QVERIFY(!near(image.pixelColor(spot.x, painted.mid_y(0, 1 - sub_row)), ThemeManager::instance().tokens().accent));
    }
  }

  // Wherever the painted glyphs come from a paint layout, every boundary
  // of every row sits at the layout manager's x: tabs (on continuation
  // rows too, after an indent that is no tab stop), wide characters on the
  // cell grid and a bold keyword whose accented letter a bold font draws
  // wider.
  void paintedGlyphsSitAtTheLayoutManagersX_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("bold_keyword");
    // "a" and U+0331 (macron below): one cell regular, two in bold.
    const QByteArray drifting = "x da\xCC\xB1ta y";
    QTest::newRow("bold keyword with a mark") << drifting << false << true;
    QTest::newRow("tabs and CJK") << QByteArray("a\tbc\t\xE4\xB8\xAD\td") << false << false;
    QTest::newRow("tabs on continuation rows")
        << QByteArray("  aaaa bbbb cccc dddd e\tf\tg eeee ffff g\th\tijk llll mmmm n\to\tp") << true << false;
  }
  void paintedGlyphsSitAtTheLayoutManagersX() {
    QFETCH(QByteArray, text);
    QFETCH(bool, wrap);
    QFETCH(bool, bold_keyword);
    Painted painted(text.toStdString(), 8, 200, wrap);
    QVERIFY(painted.shown);
    painted.view.set_wrap_indent_mode(editor::layout::WrapIndentMode::Same);
    if (bold_keyword) painted.view.set_syntax_spans({{2, 6, EDITOR_TOKEN_KEYWORD}});
    editor::layout::LayoutManager& layout = *painted.view.layout_manager();
    if (wrap) {
      // With wrap on the rows come from the shaper on the pool threads.
      kiv_app::QtParagraphShaper shaper(painted.view.font(), painted.view.tab_width(), painted.view.cell_grid());
      QVERIFY(layout.ingest(0, shaper.layout(text.toStdString(), layout.effective_wrap_width(), layout.wrap_indent_mode()),
                            layout.text_version(), layout.effective_wrap_width(), layout.measurer().generation(),
                            layout.indent_stamp()));
    }
    const editor::layout::ParagraphLayout& rows = layout.layout_of(0);
    if (wrap) QVERIFY(rows.rows.size() > 1 && rows.indent_px > 0.f);
    QTextLayout* painting = painted.view.ensure_paint_layout(0);
    QVERIFY(painting != nullptr);
    QCOMPARE(painting->lineCount(), static_cast<int>(rows.rows.size()));
    const QString decoded = QString::fromUtf8(text);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
      const editor::layout::VisualLine& row = rows.rows[r];
      const QTextLine line = painting->lineAt(static_cast<int>(r));
      const qreal x0 = line.cursorToX(line.textStart());
      for (std::size_t b = 0; b < row.offsets.size(); ++b) {
        const int unit = static_cast<int>(QString::fromUtf8(text.left(static_cast<int>(row.offsets[b]))).size());
        const qreal painted_x = line.cursorToX(unit) - x0;
        QVERIFY2(std::abs(painted_x - row.xs[b]) < 0.5,
                 qPrintable(QStringLiteral("row %1 byte %2: painted at %3, the layout manager says %4")
                                .arg(r)
                                .arg(row.offsets[b])
                                .arg(painted_x)
                                .arg(row.xs[b])));
      }
    }
    if (bold_keyword) {
      // Nothing drifts once the correction took bold off the mark's cluster.
      const QList<QTextLayout::FormatRange> formats = painting->formats();
      QCOMPARE(TextView::drifted_bold_clusters(decoded, painted.view.font(), formats).size(), std::size_t{0});
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      const std::vector<TextView::UnitRange> drifted =
          TextView::drifted_bold_clusters(decoded, painted.view.font(), {{2, 5, bold}});
      QCOMPARE(drifted, (std::vector<TextView::UnitRange>{{3, 5}}));
    }
  }

  void dropBoldSplitsBoldRangesAtTheClusters() {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(Qt::red);
    QTextCharFormat plain;
    plain.setForeground(Qt::blue);
    const QList<QTextLayout::FormatRange> result = TextView::drop_bold_on({{0, 10, bold}, {10, 4, plain}}, {{6, 8}, {2, 3}});
    struct Piece {
      int start;
      int length;
      bool bold;
    };
    const std::vector<Piece> expected{{0, 2, true}, {2, 1, false}, {3, 3, true}, {6, 2, false}, {8, 2, true}, {10, 4, false}};
    QCOMPARE(result.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const QTextLayout::FormatRange& range = result[static_cast<qsizetype>(i)];
      QCOMPARE(range.start, expected[i].start);
      QCOMPARE(range.length, expected[i].length);
      QCOMPARE(range.format.hasProperty(QTextFormat::FontWeight), expected[i].bold);
      QCOMPARE(range.format.foreground().color(), i + 1 < expected.size() ? QColor(Qt::red) : QColor(Qt::blue));
    }
  }

  // Fixed colours and the geometry of the marks, on one painted view.
  void fixedColoursAndMarks() {
    set_setting(settings::kEditorCaretWidth, 3);
    // Runs of spaces to fill: no glyph ink inside them.
    Painted painted("m       o       c       t\ncalls f(x)\nfold:\n  hidden\nlast");
    QVERIFY(painted.shown);
    TextView& view = painted.view;
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const QColor base = base_colour(view);
    view.set_search_matches({{1, 8}, {9, 16}}, 1);
    view.set_word_occurrences({{17, 24}});
    view.set_breakpoint_lines({1});
    view.set_diff_markers({{TextView::DiffMarker::kModified, 1, 1}, {TextView::DiffMarker::kDeleted, 4, 3}});
    const std::uint64_t line1 = painted.document.table().offset_of_line(1);
    view.set_diagnostics({{1, 0, 5, 0, 0}, {1, 6, 4, 1, 0}});
    view.toggle_fold_for_header(2, true);
    view.carets().carets = {Caret::at(line1 + 10)};
    QImage image = painted.grab();

    const int y0 = painted.mid_y(0);
    const auto fill_at = [&](const QImage& shot, std::uint64_t from, std::uint64_t to) {
      return shot.pixelColor((painted.x_of(0, from) + painted.x_of(0, to)) / 2, y0);
    };
    QVERIFY(near(fill_at(image, 1, 8), over(QColor::fromRgba(TextView::kOtherMatchFill), base)));
    QVERIFY(near(fill_at(image, 9, 16), over(QColor::fromRgba(TextView::kCurrentMatchFill), base)));
    QVERIFY(near(fill_at(image, 17, 24), over(QColor::fromRgba(TextView::kOccurrenceFill), base)));
    view.set_theme_match_fills(true);
    const QImage themed = painted.grab();
    QVERIFY(near(fill_at(themed, 1, 8), over(tokens.match, base)));
    QVERIFY(near(fill_at(themed, 9, 16), over(tokens.matchActive, base)));

    const int G = view.gutter_width();
    const int c = view.char_width();
    const int L = view.line_height();
    const int y1 = painted.y_of(1);
    // The breakpoint dot: radius char_width / 3 (2 at least), centred in its column.
    const int r = c / 3 > 2 ? c / 3 : 2;
    const QPoint centre(8 + c / 2, y1 + L / 2);
    const QColor dot = QColor::fromRgb(TextView::kBreakpointDot);
    QVERIFY(near(image.pixelColor(centre), dot));
    QVERIFY(near(image.pixelColor(centre + QPoint(r - 1, 0)), dot, 60));
    QVERIFY(near(image.pixelColor(centre + QPoint(r + 1, 0)), base));
    QVERIFY(near(image.pixelColor(centre - QPoint(0, r + 1)), base));
    // Line numbers end at G - 14.
    const int number_end = G - TextView::kGutterNumberGap;
    QVERIFY(has_ink(image, number_end - c, number_end, y1, y1 + L, base));
    QVERIFY(!has_ink(image, number_end, G - TextView::kDiffBarLeftInset, y1, y1 + L, base));
    // The diff bar from G - 4 to G - 2 on the marked lines, the separator at G - 1.
    for (int x = G - TextView::kDiffBarLeftInset; x <= G - TextView::kDiffBarRightInset; ++x) {
      QVERIFY(near(image.pixelColor(x, y1 + 1), tokens.warn));
      QVERIFY(near(image.pixelColor(x, painted.y_of(4) + 1), tokens.del));
      QVERIFY(near(image.pixelColor(x, y0), base));
    }
    QVERIFY(near(image.pixelColor(G - 5, y1 + 1), base));
    const QColor separator = over(tokens.border, base);
    QVERIFY(near(image.pixelColor(G - 1, y0), separator));
    QVERIFY(near(image.pixelColor(G - 1, painted.y_of(4) + L - 1), separator));
    // Squiggles: error red under [0, 5), warning yellow under [6, 10), both
    // within two pixels of the line two below the baseline.
    const int baseline = y1 + view.ascent() + TextView::kSquiggleGap;
    const auto closest = [&](int x0, int x1, const QColor& colour) {
      int best = 255;
      for (int y = baseline - 2; y <= baseline + 2; ++y)
        for (int x = x0; x < x1; ++x) best = std::min(best, distance(image.pixelColor(x, y), colour));
      return best;
    };
    QVERIFY(closest(painted.x_of(1, 0, 0), painted.x_of(1, 0, 5), QColor::fromRgb(TextView::kErrorSquiggle)) < 40);
    QVERIFY(closest(painted.x_of(1, 0, 6), painted.x_of(1, 0, 10), QColor::fromRgb(TextView::kWarningSquiggle)) < 40);
    QVERIFY(closest(painted.x_of(1, 0, 0), painted.x_of(1, 0, 5), QColor::fromRgb(TextView::kWarningSquiggle)) > 40);
    QVERIFY(!has_ink(image, painted.x_of(1, 0, 0), painted.x_of(1, 0, 5), baseline + 3, y1 + L, base));
    // The caret: three pixels of the accent from its x.
    const int caret_x = painted.x_of(1, 10);
    for (int x = caret_x; x < caret_x + 3; ++x) QVERIFY(near(image.pixelColor(x, y1 + 1), tokens.accent));
    QVERIFY(!near(image.pixelColor(caret_x + 3, y1 + 1), tokens.accent));
    // The line under the collapsed header, in the text colour at alpha 70.
    QColor fold_line = view.palette().color(QPalette::Text);
    fold_line.setAlpha(TextView::kFoldLineAlpha);
    QVERIFY(near(image.pixelColor(image.width() - 2, painted.y_of(2) + L - 1), over(fold_line, base)));
    QVERIFY(near(image.pixelColor(image.width() - 2, painted.y_of(2) + L - 2), base));
    // A caret width above the clamp draws the widest caret.
    set_setting(settings::kEditorCaretWidth, 9);
    image = painted.grab();
    QVERIFY(near(image.pixelColor(caret_x + 3, y1 + 1), tokens.accent));
    QVERIFY(!near(image.pixelColor(caret_x + 4, y1 + 1), tokens.accent));
  }

  // The outline of the pair at the caret.
  void bracketPairsAreOutlined() {
    Painted painted("f(a) x");
    QVERIFY(painted.shown);
    painted.view.carets().carets = {Caret::at(4)};
    const QImage image = painted.grab();
    const QColor accent = ThemeManager::instance().tokens().accent;
    const int top = painted.y_of(0);
    for (const std::uint64_t bracket : {1u, 3u}) {
      const int left = painted.x_of(0, bracket);
      const int right = painted.x_of(0, bracket + 1) - 1;
      QVERIFY(near(image.pixelColor(left, top + painted.view.line_height() / 2), accent));
      QVERIFY(near(image.pixelColor((left + right) / 2, top), accent));
      QVERIFY(near(image.pixelColor((left + right) / 2, top + painted.view.line_height() - 1), accent));
    }
    QVERIFY(!near(image.pixelColor(painted.x_of(0, 5), top), accent));
  }

  // End on a line wider than the view, then a typed letter: the horizontal
  // scroll follows the scroll-to-caret rule with the text area's width and
  // the space advance, and the caret is drawn inside the text area.
  void theCaretAtTheEndOfAWideLineStaysInView() {
    Painted painted(std::string(300, 'w') + "\nshort", 4, 600);
    QVERIFY(painted.shown);
    TextView& view = painted.view;
    const int c = view.char_width();
    view.resize(view.gutter_width() + 80 * c, view.height());
    QTRY_COMPARE(view.text_area_width(), 80 * c);
    kiv_app::EditController controller(&painted.document, &view.carets());
    view.set_controller(&controller);
    painted.grab();  // the row as it shows before the key
    const std::int64_t w = view.text_area_width();
    QTest::keyClick(&view, Qt::Key_End);
    const auto at_end = static_cast<std::int64_t>(painted.layout().x_at(0, 0, 300));
    const std::int64_t first = std::max<std::int64_t>(0, at_end - w + 2 * c);
    QCOMPARE(view.h_scroll(), first);
    QTest::keyClick(&view, 'a');
    QCOMPARE(painted.document.table().substr(300, 1), std::string("a"));
    const auto typed = static_cast<std::int64_t>(painted.layout().x_at(0, 0, 301));
    QCOMPARE(view.h_scroll(), typed > first + w - c ? typed - w + 2 * c : first);
    const TextView::CaretSpot spot = view.caret_spot(view.carets().primary(), view.current_fold_view());
    QVERIFY(spot.valid);
    QVERIFY2(spot.x >= view.gutter_width() && spot.x < view.gutter_width() + w - 1, qPrintable(QString::number(spot.x)));
    const QImage image = painted.grab();
    QVERIFY(near(image.pixelColor(spot.x, painted.mid_y(0)), ThemeManager::instance().tokens().accent));
  }

  // With wrap off the horizontal range grows to the widest painted row.
  void theWidestRowDrivesTheHorizontalRange() {
    Painted painted("short\n" + std::string(200, 'w'), 4, 300);
    QVERIFY(painted.shown);
    painted.grab();
    const int widest = static_cast<int>(painted.layout().x_at(1, 0, 200));
    QCOMPARE(painted.view.widest_row(), widest);
    QCOMPARE(painted.view.horizontalScrollBar()->maximum(), widest - painted.view.text_area_width());
    painted.view.set_word_wrap(true);
    painted.grab();
    QCOMPARE(painted.view.horizontalScrollBar()->maximum(), 0);
  }
};

KIV_APP_TEST_MAIN(TextViewPaintTest)
#include "TextViewPaintTest.moc"
