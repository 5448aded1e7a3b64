// Screenshots of the find-in-files panel in the real main window for people
// to look at, on the X platform (run under xvfb-run): a search over two
// folders caught while it runs, its strip sliding and its first results in
// ("find-panel-running.png"); then the same panel with a project rule's
// lock chip, an included set and an excluded pattern, the list scrolled
// under its pinned file header, the preview of a hit below it and the
// filter field open with its menu ("find-panel-filters.png"). Writes into
// the folder named by the one argument and prints the paths; exits non-zero
// when the window could not be shown or grabbed, or the search could not be
// caught running.
//
//   xvfb-run -a find_panel_screenshot build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cstdio>

#include "../shell/ScreenshotSupport.h"
#include "AppTestEnvironment.h"
#include "app/search/FileSets.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchRootRules.h"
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
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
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
    // Later tries grab as soon as rows show, without waiting for their line
    // texts; a machine fast enough to finish even then gets the finished
    // panel, said on stderr.
    const auto save_running = [&] {
      return kiv_app_test::save_window(window, out_folder, QStringLiteral("find-panel-running.png"),
                                       "find panel screenshot");
    };
    bool caught = false;
    for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
      QTest::keyClick(query, Qt::Key_Return);
      if (!QTest::qWaitFor([&] { return results->model()->rowCount() > 0 || !stop->isVisible(); }, 20000)) return 1;
      if (attempt < 3) {
        // The first line texts, read by the loader meanwhile, if it is quick.
        const auto loaded = [&] { return results->model()->index(1, 0).data(kLoadedRole).toBool(); };
        (void)QTest::qWaitFor([&] { return loaded() || !stop->isVisible(); }, 2000);
        kiv_app_test::settle(40);
      }
      if (!stop->isVisible()) continue;
      if (!save_running()) return 1;
      caught = true;
    }
    if (!caught) {
      std::fprintf(stderr, "the search always ended before the shot; find-panel-running.png shows it finished\n");
      if (!save_running()) return 1;
    }

    // The filter: a project rule over the engine folder, C++ files without
    // their tests, typed into the field and picked from its menu.
    QList<kiv_app::FilterSetItem> languages;
    for (const kiv_app::file_sets::BuiltIn& set : kiv_app::file_sets::built_ins())
      if (set.group == kiv_app::file_sets::Group::Language)
        languages.append({set.id, kiv_app::file_sets::display_name(set), set.patterns});
    panel->set_filter_sets({languages, {}, {}, {}});
    panel->set_set_resolver(
        [](const QString&, const QStringList& sets) { return kiv_app::file_sets::expand(sets, {}, {}); });
    kiv_app::ProjectRule rule;
    rule.project_name = QStringLiteral("Engine");
    rule.project_file = engine + QStringLiteral("/.kiv/.kivproject");
    rule.sets = {QStringLiteral("C++"), QStringLiteral("Shaders")};
    rule.active = true;
    panel->set_project_rules({{engine, {rule}}});
    auto* add = panel->findChild<QToolButton*>(QStringLiteral("addToken"));
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("filterEdit"));
    auto* menu = panel->findChild<kiv_app::SearchFilterMenu*>();
    add->click();
    QTest::keyClicks(field, QStringLiteral("!*_7.cpp"));
    QTest::keyClick(field, Qt::Key_Return);
    emit menu->setClicked(QStringLiteral("cpp"));
    menu->hide();
    query->setFocus();
    QTest::keyClick(query, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return !stop->isVisible(); }, 60000)) return 1;

    // A line of the third file at the top, under its pinned header, and a
    // hit of it in the preview.
    int headers = 0;
    int third = -1;
    for (int row = 0; row < results->model()->rowCount() && third < 0; ++row)
      if (results->model()->index(row, 0).data(kiv_app::SearchResultModel::KindRole).toInt() == 0 && ++headers == 3)
        third = row;
    if (third < 0) return 1;
    // A wider side panel, so the menu leaves the pinned header in sight.
    if (auto* split = qobject_cast<QSplitter*>(panel->parentWidget()->parentWidget()))
      split->setSizes({720, window.width() - 720});
    kiv_app_test::settle(200);
    results->verticalScrollBar()->setValue(third + 2);
    panel->findChild<QToolButton*>(QStringLiteral("fragmentMode"))->setChecked(true);
    results->setCurrentIndex(results->model()->index(third + 4, 0));
    kiv_app_test::settle(600);
    add->click();
    QTest::keyClicks(field, QStringLiteral("shad"));
    kiv_app_test::settle(400);
    // The menu is a window of its own: the screen shows both.
    return kiv_app_test::save_screen_area(window.geometry().united(menu->geometry()), out_folder,
                                          QStringLiteral("find-panel-filters.png"), "find panel screenshot")
               ? 0
               : 1;
  });
}
