// Screenshots of the find-in-files panel in the real main window for people
// to look at, on the X platform (run under xvfb-run): a search over two
// folders caught while it runs, its strip sliding and its first results in
// ("find-panel-running.png"). Writes into the folder named by the one
// argument and prints the paths; exits non-zero when the window could not
// be shown or grabbed, or the search could not be caught running.
//
//   xvfb-run -a find_panel_screenshot build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cstdio>

#include "../shell/ScreenshotSupport.h"
#include "AppTestEnvironment.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/SearchResultModel.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UiLanguage.h"

namespace {

constexpr int kLoadedRole = kiv_app::SearchResultModel::LoadedRole;

// A source folder whose files each hold the word on a few lines, some of
// them more than once.
bool make_sources(const QString& base, int files) {
  for (int i = 0; i < files; ++i) {
    const QString dir = QStringLiteral("%1/src/mod%2").arg(base).arg(i % 12);
    if (!QDir().mkpath(dir)) return false;
    QFile file(QStringLiteral("%1/frame_%2.cpp").arg(dir).arg(i));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "#include \"render/frame.h\"\n\n";
    for (int line = 0; line < 300; ++line) {
      text += "static int filler_" + QByteArray::number(line) + " = compute(" + QByteArray::number(i) + ");\n";
      if (line % 97 == 3) text += "  render_frame(ctx);  // render_frame waits for the swap\n";
      if (line % 131 == 7) text += "void render_frame(Context& ctx) {\n";
    }
    file.write(text);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  kiv_app_test::isolate_environment();
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  kiv_app_test::prepare_looks();
  kiv_app::install_ui_language(kiv_app::settings::UiLanguage::English);

  QTemporaryDir dir;
  const QString engine = QDir(dir.path()).filePath(QStringLiteral("engine"));
  const QString tools = QDir(dir.path()).filePath(QStringLiteral("tools"));
  if (!make_sources(engine, 6000) || !make_sources(tools, 40)) return 1;

  kiv_app::MainWindow window(nullptr, kiv_app::MainWindow::Folders::Empty);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.show_panel(QString(kiv_app::ActivityBar::kSearch));
  kiv_app::FindInFilesDock* panel = window.find_side_panel();
  panel->set_folders(engine, {engine, tools}, {}, QString(), QString());
  auto* query = panel->findChild<QLineEdit*>(QStringLiteral("searchEdit"));
  auto* stop = panel->findChild<QToolButton*>(QStringLiteral("stopButton"));
  auto* results = panel->findChild<QTreeView*>(QStringLiteral("searchResults"));
  query->setText(QStringLiteral("render_frame"));
  kiv_app_test::settle(300);

  const QString out_folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  QDir().mkpath(out_folder);
  // The search may end before it is grabbed on a fast machine; it is run
  // again until the shot shows it running.
  for (int attempt = 0; attempt < 5; ++attempt) {
    QTest::keyClick(query, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return results->model()->rowCount() > 0 || !stop->isVisible(); }, 20000)) return 1;
    // The first line texts, read by the loader meanwhile.
    QTest::qWaitFor([&] { return results->model()->index(1, 0).data(kLoadedRole).toBool() || !stop->isVisible(); },
                    2000);
    kiv_app_test::settle(40);
    if (!stop->isVisible()) continue;
    if (!kiv_app_test::save_window(window, out_folder, QStringLiteral("find-panel-running.png"), "find panel screenshot"))
      return 1;
    return 0;
  }
  std::fprintf(stderr, "the search always ended before the shot\n");
  return 1;
}
