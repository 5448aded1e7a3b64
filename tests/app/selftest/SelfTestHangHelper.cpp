// A self-test run on a window whose Markdown export never calls back: the
// watchdog has to end it. Usage: self_test_hang_helper <report.json>.
#include "AppTestEnvironment.h"
#include "TestMarkdownProvider.h"

#include "app/plugins/WebPreviewHost.h"
#include "app/selftest/SelfTestRunner.h"
#include "app/shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
  kiv_app_test::isolate_environment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  if (argc < 2) return 2;
  kiv_app::MainWindow window;
  TestMarkdownProvider provider;
  provider.export_mode = TestMarkdownProvider::Export::Never;
  window.web_host()->install_providers(&provider, nullptr);
  window.show();
  return kiv_app::SelfTestRunner::run(window, QString::fromLocal8Bit(argv[1]));
}
