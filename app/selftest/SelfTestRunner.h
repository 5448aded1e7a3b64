// The checks of a self-test run (SelfTest.h) against the live main window:
// the plug-ins loaded, the built-in sample files opened through the
// window's own open path, and a Markdown page with a diagram exported to
// PDF through the web preview plug-in. run() writes the JSON report and
// returns the exit status; a watchdog writes the report and ends the
// process when a check hangs.
//
//   return SelfTestRunner::run(*window, report_path);
//
// GUI thread.
#pragma once

#include "app/selftest/SelfTest.h"

#include <QString>

namespace kiv_app {

class MainWindow;

class SelfTestRunner {
 public:
  // How long a run may take before the watchdog ends it.
  static constexpr int kWatchdogMs = 120000;

  // Runs the checks in order, writes the report to `report_path` and
  // returns 0 when every check passed, 1 when one failed or the report
  // could not be written ("[ERROR][self-test] cannot write <path>" on
  // standard error). When the watchdog fires first, the report gets a
  // "timeout" check and the process ends at once with 1.
  static int run(MainWindow& window, const QString& report_path);

  // "native-plugins": every name of kExpectedPlugins among the loaded
  // libraries ("N loaded"), else "not loaded: a, b".
  static self_test::Check check_native_plugins();
  // "web-plugins": every id of kRequiredWebPlugins among the web host's
  // plug-ins, else "not loaded: …".
  static self_test::Check check_web_plugins(const MainWindow& window);
  // `name`: `path` opens (open_path) as the current tab, and that tab is a
  // `Tab`; else "opened as <class>, expected <class>" or "file did not open".
  template <class Tab>
  static self_test::Check check_open_as(MainWindow& window, const QString& name, const QString& path);
  // "open-cp1251": `path` opens in a text tab decoded as windows-1251, else
  // "decoded as <id>".
  static self_test::Check check_cp1251(MainWindow& window, const QString& path);
  // "webview-render": the Markdown preview plug-in exports a page with a
  // Mermaid diagram to <folder>/render.pdf ("N bytes"); waits in a local
  // event loop for the export's callback.
  static self_test::Check check_render(MainWindow& window, const QString& folder);
};

}  // namespace kiv_app
