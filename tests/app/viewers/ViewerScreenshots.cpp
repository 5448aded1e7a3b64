// Screenshots of the real main window with the document viewers, on the X
// platform (run under xvfb-run), for people to look at: a table tab over a
// generated CSV of 10,000 rows with an active cell in a numeric column, and
// picture tabs in fit mode and at 100 %. Writes the PNGs into the folder
// named by the one argument and prints their paths; exits non-zero when a
// tab could not be opened or a window grabbed.
//
//   xvfb-run -a viewer_screenshots build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "AppTestEnvironment.h"
#include "PictureTools.h"
#include "app/shell/MainWindow.h"
#include "tests/app/shell/ScreenshotSupport.h"
#include "app/viewers/CsvTableView.h"
#include "app/viewers/CsvTableWidget.h"
#include "app/viewers/ImageViewerWidget.h"
#include "editor/plugins/PluginManager.h"

namespace {

QByteArray generated_table(int rows) {
  static const char* const kCities[] = {"Oslo", "Lima", "Kyiv", "Porto", "Quito", "Tartu", "Bergen"};
  QByteArray text = "id,product,price,stock,city,note\n";
  for (int row = 1; row <= rows; ++row) {
    const QByteArray n = QByteArray::number(row);
    text += n + ",Part " + n + "," + QByteArray::number(row % 997) + "." + QByteArray::number(10 + row % 90) + "," +
            QByteArray::number((row * 37) % 500) + "," + kCities[row % 7] + "," +
            (row % 3 == 0 ? "\"boxed, fragile\"" : "loose") + "\n";
  }
  return text;
}

bool save_window(kiv_app::MainWindow& window, const QDir& folder, const QString& name) {
  kiv_app_test::settle(800);
  return kiv_app_test::save_window(window, folder.absolutePath(), name, "viewer screenshot");
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
    if (!kiv_app::MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/gridtext_codec.so") ||
        !kiv_app::MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/pixel_codec.so"))
      return 1;
    const QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    QDir().mkpath(folder.path());

    QTemporaryDir dir;
    const QString table_path = dir.filePath(QStringLiteral("parts.csv"));
    QFile file(table_path);
    const QByteArray table = generated_table(10'000);
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size()) return 1;
    file.close();

    kiv_app::MainWindow window;
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    if (!window.open_path(table_path)) return 1;
    auto* tab = qobject_cast<kiv_app::CsvTableWidget*>(window.current_tab());
    if (tab == nullptr) return 1;
    tab->view()->set_active_cell(4, 2);
    window.update_status_segments();
    if (!save_window(window, folder, QStringLiteral("csv-table.png"))) return 1;

    // A photo larger than the window, fitted; a small picture with
    // transparent parts at 100 %, centred over the checkerboard.
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    const QString badge = dir.filePath(QStringLiteral("badge.png"));
    if (!picture_tools::run(QStringLiteral("convert"), {"-size", "2400x1600", "plasma:fractal", photo}) ||
        !picture_tools::run(QStringLiteral("convert"),
                                   {"-size", "240x160", "xc:none", "-fill", "#e06030", "-draw", "circle 120,80 120,10",
                                    badge}))
      return 1;
    if (!window.open_path(photo) || qobject_cast<kiv_app::ImageViewerWidget*>(window.current_tab()) == nullptr) return 1;
    if (!save_window(window, folder, QStringLiteral("image-fit.png"))) return 1;
    if (!window.open_path(badge) || qobject_cast<kiv_app::ImageViewerWidget*>(window.current_tab()) == nullptr) return 1;
    return save_window(window, folder, QStringLiteral("image-actual.png")) ? 0 : 1;
  });
}
