// A text tab of a table file, coloured by the gridtext_codec highlighter
// through the application's syntax worker: the header's fields, the odd
// columns below it and the delimiters show in the syntax theme's colours.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/theme/SyntaxTheme.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace {

// The nearest colour to `wanted` among the pixels of rows [top, bottom).
int nearest(const QImage& image, int top, int bottom, const QColor& wanted) {
  int best = 1 << 30;
  for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      best = std::min(best, std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                                std::abs(c.blue() - wanted.blue()));
    }
  }
  return best;
}

std::vector<std::uint32_t> classes(const std::vector<EditorTokenSpan>& spans) {
  std::vector<std::uint32_t> result;
  for (const EditorTokenSpan& span : spans) result.push_back(span.token_class);
  return result;
}

}  // namespace

class CsvHighlightTest : public QObject {
  Q_OBJECT

 private slots:
  void aTextTabShowsTheColumnsInTheSyntaxColours() {
    editor::PluginManager plugins;
    QVERIFY(plugins.load_one(KIV_PLUGIN_DIR "/gridtext_codec.so"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parts.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("name,qty,city\nbolt,12,Oslo\n");
    file.close();

    kiv_app::EditorWidget tab(plugins, nullptr);
    tab.resize(800, 400);
    tab.view()->set_word_wrap(false);
    tab.show();
    QVERIFY(tab.load_file(kiv_app::to_fs_path(path)));
    QVERIFY(tab.highlighter() != nullptr);
    QTRY_VERIFY(tab.view()->span_buckets().size() >= 2);
    const auto& buckets = tab.view()->span_buckets();
    QCOMPARE(classes(buckets[0]), (std::vector<std::uint32_t>{15, 9, 15, 9, 15}));
    QCOMPARE(classes(buckets[1]), (std::vector<std::uint32_t>{9, 4, 9}));

    const QImage image = tab.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int line = tab.view()->line_height();
    const QPalette palette = tab.view()->palette();
    const auto colour = [&](std::uint32_t token_class) {
      return kiv_app::SyntaxTheme::style_for(token_class, palette).color;
    };
    // Glyph cores carry the pen's colour; their edges are blended.
    QVERIFY(colour(15) != colour(4) && colour(4) != colour(9));
    QVERIFY(nearest(image, 0, line, colour(EDITOR_TOKEN_TABLE_HEADER)) < 24);
    QVERIFY(nearest(image, 0, line, colour(EDITOR_TOKEN_PUNCTUATION)) < 24);
    QVERIFY(nearest(image, line, 2 * line, colour(EDITOR_TOKEN_STRING)) < 24);
    QVERIFY(nearest(image, 0, line, colour(EDITOR_TOKEN_STRING)) > nearest(image, line, 2 * line, colour(4)));
  }
};

KIV_APP_TEST_MAIN(CsvHighlightTest)
#include "CsvHighlightTest.moc"
