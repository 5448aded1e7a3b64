// Takes screenshots of the help window for people to look at, on the X
// platform (run under xvfb-run), into the folder named by the first
// argument:
//   help-fixture-anchor.png  a fixture article opened at an anchor, its
//                            heading scrolled to the top and tinted;
//   help-fixture-article.png the same article from its top: breadcrumb,
//                            chips, lead paragraph, headings, a table;
//   help-<lang>-large-files.png, help-<lang>-large-files-top.png,
//   help-<lang>-home.png, help-<lang>-search.png
//                            the shipped help of each language at the
//                            large-file article's "disabled-features"
//                            heading and at its top (breadcrumb, chips),
//                            its home page with a section open, and the
//                            results of a search.
// Each window is in the interface language of its help. Prints the paths;
// exits non-zero when a window could not be shown or a file not written.
//
//   xvfb-run -a help_screenshots build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>
#include <memory>

#include "AppTestEnvironment.h"
#include "app/help/HelpResourceRoot.h"
#include "app/help/HelpWindow.h"
#include "app/shell/UiLanguage.h"
#include "tests/app/shell/ScreenshotSupport.h"

using kiv_app::help::HelpTarget;
using kiv_app::help::HelpWindow;
using kiv_app::settings::UiLanguage;

namespace {

bool save(HelpWindow& window, const QString& path) {
  if (!window.grab().save(path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// A window of `lang`, shown and settled; null when it never showed.
std::unique_ptr<HelpWindow> shown_window(UiLanguage language) {
  kiv_app::install_ui_language(language);
  auto window = std::make_unique<HelpWindow>(QString(kiv_app::ui_language_code(language)));
  window->resize(1100, 760);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  return window;
}

// A heading flash lasts 1500 ms: the shot is taken well within it.
bool shoot_target(UiLanguage language, const HelpTarget& target, const QString& path) {
  std::unique_ptr<HelpWindow> window = shown_window(language);
  if (!window) return false;
  kiv_app_test::settle(200);
  window->show_target(target);
  kiv_app_test::settle(300);
  return save(*window, path);
}

bool shoot_search(UiLanguage language, const QString& query, const QString& path) {
  std::unique_ptr<HelpWindow> window = shown_window(language);
  if (!window) return false;
  window->show_target({});
  window->set_query(query);
  auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("helpPages"));
  if (!QTest::qWaitFor([&] { return pages->currentIndex() == 1; })) return false;
  kiv_app_test::settle(300);
  return save(*window, path);
}

bool shoot_home(UiLanguage language, const QString& path) {
  std::unique_ptr<HelpWindow> window = shown_window(language);
  if (!window) return false;
  window->show_target({});
  auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("helpTree"));
  if (tree->topLevelItemCount() > 1) tree->topLevelItem(1)->setExpanded(true);
  kiv_app_test::settle(300);
  return save(*window, path);
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) return 1;

    {
      kiv_app::help::ScopedHelpResourceRoot fixtures(QStringLiteral(":/help-fixture"));
      if (!shoot_target(UiLanguage::English, {QStringLiteral("00-basics/first-steps"), QStringLiteral("far-below")},
                        folder.filePath(QStringLiteral("help-fixture-anchor.png"))) ||
          !shoot_target(UiLanguage::English, {QStringLiteral("00-basics/first-steps"), QString()},
                        folder.filePath(QStringLiteral("help-fixture-article.png"))))
        return 1;
    }

    const std::pair<UiLanguage, const char*> searches[] = {
        {UiLanguage::English, "encoding"}, {UiLanguage::Russian, "кодировка"}, {UiLanguage::Spanish, "codificación"}};
    for (const auto& [language, query] : searches) {
      const QString code(kiv_app::ui_language_code(language));
      const QString prefix = folder.filePath(QStringLiteral("help-%1-").arg(code));
      if (!shoot_target(language, {QStringLiteral("40-large-files/large-files"), QStringLiteral("disabled-features")},
                        prefix + QStringLiteral("large-files.png")) ||
          !shoot_target(language, {QStringLiteral("40-large-files/large-files"), QString()},
                        prefix + QStringLiteral("large-files-top.png")) ||
          !shoot_home(language, prefix + QStringLiteral("home.png")) ||
          !shoot_search(language, QString::fromUtf8(query), prefix + QStringLiteral("search.png")))
        return 1;
    }
    return 0;
  });
}
