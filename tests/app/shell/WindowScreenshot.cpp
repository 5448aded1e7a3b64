// Takes a screenshot of the real main window for people to look at: an
// editor tab on a generated C++ source file of a few hundred lines, with one
// selection and the find bar open, on the X platform (run under xvfb-run).
// Writes the PNG named by the one argument and prints its path; exits
// non-zero when the window could not be shown or grabbed.
//
//   xvfb-run -a window_screenshot build/test/screenshots/main-window.png
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "AppTestEnvironment.h"
#include "ScreenshotSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/CaretSet.h"
#include "app/view/TextView.h"

namespace {

// Functions of a few lines each, like a real source file.
QByteArray generated_source(int functions) {
  QByteArray text = "// Generated for the window screenshot.\n#include <cstdint>\n#include <vector>\n\n"
                    "namespace sample {\n\n";
  for (int index = 0; index < functions; ++index) {
    const QByteArray n = QByteArray::number(index);
    text += "// Sums the first " + n + " values of `values`, skipping negatives.\n";
    text += "std::int64_t sum_" + n + "(const std::vector<int>& values) {\n";
    text += "  std::int64_t total = 0;\n";
    text += "  for (int value : values)\n";
    text += "    if (value >= 0) total += value * " + n + ";\n";
    text += "  return total;\n}\n\n";
  }
  return text + "}  // namespace sample\n";
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<png path>", [&]() -> int {

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("sample.cpp"));
    QFile file(source);
    const QByteArray text = generated_source(50);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return 1;
    file.close();

    kiv_app::MainWindow window;
    auto* tab = new kiv_app::EditorWidget(kiv_app::MainWindow::plugin_manager(), nullptr);
    if (!tab->load_file(kiv_app::to_fs_path(source))) return 1;
    window.findChild<kiv_app::EditorTabWidget*>()->addTab(tab, kiv_app::MainWindow::display_name(tab));
    // The second function's signature selected.
    const qsizetype start = text.indexOf("std::int64_t sum_1(");
    tab->view()->carets().set_primary_range(static_cast<std::uint64_t>(start),
                                            static_cast<std::uint64_t>(text.indexOf('\n', start)));
    tab->show_find();
    window.update_status_segments();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    kiv_app_test::settle(1000);

    const QPixmap shot = window.screen()->grabWindow(window.winId());
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (shot.isNull() || !shot.save(out, "PNG")) return 1;
    std::printf("main window screenshot: %s\n", qPrintable(out));
    return 0;
  });
}
