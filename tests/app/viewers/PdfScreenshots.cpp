// Takes screenshots of the PDF viewer's widgets for people to look at, on
// the X platform (run under xvfb-run): the zoom control with its menu open
// ("zoom-menu.png"), the page view with the results of a search and the
// current one outlined ("pdf-highlights.png"), the toolbar with the
// document-properties popover open ("pdf-toolbar.png"), and the main window
// with a PDF tab searching through its find bar ("pdf-window.png"). Writes
// them into the
// folder named by the one argument and prints their paths; exits non-zero
// when a window could not be shown or grabbed.
//
//   xvfb-run -a pdf_screenshots build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPixmap>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "../shell/ScreenshotSupport.h"
#include "AppTestEnvironment.h"
#include "PdfFixtures.h"
#include "app/theme/ThemeManager.h"
#include "app/find/FindBar.h"
#include "app/shell/MainWindow.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/ZoomControl.h"
#include "app/viewers/ZoomModel.h"

namespace {

// The screen area from the top-left of `window` by `size`: popups are
// windows of their own, so the whole screen is grabbed.
bool save(QWidget& window, const QSize& size, const QString& folder, const QString& name) {
  kiv_app_test::settle(600);
  return kiv_app_test::save_screen_area(QRect(window.mapToGlobal(QPoint(0, 0)), size), folder, name,
                                        "viewers screenshot");
}

bool zoom_menu(const QString& folder) {
  QWidget window;
  window.setGeometry(40, 40, 360, 300);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, kiv_app::ThemeManager::instance().tokens().chrome2);
  window.setPalette(palette);
  auto* layout = new QHBoxLayout(&window);
  layout->setAlignment(Qt::AlignTop | Qt::AlignRight);
  kiv_app::ZoomModel model;
  model.request_fit(kiv_app::FitMode::Page);
  model.set_fit_percent(87);
  auto* control = new kiv_app::ZoomControl(&window);
  control->bind(&model);
  layout->addWidget(control);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  control->open_menu();
  return save(window, window.size(), folder, QStringLiteral("zoom-menu.png"));
}

bool pdf_highlights(const QString& folder) {
  QTemporaryDir dir;
  const QString path = pdf_fixture::make(
      dir.path(), "words",
      pdf_fixture::text_pages({{"Search results are painted over the page,", "and the current result is outlined.",
                                "Every result on the page is painted;", "the outline follows the current result."}}));
  if (path.isEmpty()) return false;
  QPdfDocument document;
  document.load(path);
  kiv_app::LinkedPdfView view;
  view.setGeometry(40, 40, 900, 500);
  view.setZoomMode(QPdfView::ZoomMode::Custom);
  view.setDocument(&document);
  view.set_document_path(path);
  QPdfSearchModel search;
  search.setDocument(&document);
  view.set_highlight_model(&search);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return false;
  search.setSearchString(QStringLiteral("result"));
  if (!QTest::qWaitFor([&] { return search.rowCount({}) == 4; })) return false;
  view.set_current_result(1);
  return save(view, view.size(), folder, QStringLiteral("pdf-highlights.png"));
}

bool pdf_toolbar(const QString& folder) {
  QWidget window;
  window.setGeometry(40, 40, 1000, 300);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new kiv_app::PdfToolbar(&window);
  layout->addWidget(bar);
  layout->addStretch(1);
  kiv_app::ZoomModel model;
  bar->bind_zoom(&model);
  bar->set_page(1, 12);
  bar->set_engine_info(true);
  kiv_app::PdfDocProps props;
  props.title = QStringLiteral("Quarterly report");
  props.created = QStringLiteral("3/14/24 9:26 AM · Writer");
  props.pages = QStringLiteral("12");
  props.page_size = QStringLiteral("210 × 297 mm");
  props.file_size = QStringLiteral("184 KB");
  props.pdf_version = QStringLiteral("1.7");
  props.engine = QStringLiteral("Qt PDF ") + QString::fromLatin1(qVersion());
  props.text_layer = QStringLiteral("Yes");
  bar->set_doc_props(props);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  bar->open_props_popover();
  return save(window, window.size(), folder, QStringLiteral("pdf-toolbar.png"));
}

bool pdf_window(const QString& folder) {
  QTemporaryDir dir;
  QList<QStringList> pages;
  for (int page = 1; page <= 6; ++page)
    pages.append({QStringLiteral("Chapter %1").arg(page), QStringLiteral("The pages scroll on without a break,"),
                  QStringLiteral("and the pages that hold it are marked in the list."),
                  page % 2 ? QStringLiteral("This page holds the word twice: word.") : QStringLiteral("Not here.")});
  const QString path = pdf_fixture::make(dir.path(), "handbook", pdf_fixture::text_pages(pages));
  if (path.isEmpty()) return false;
  kiv_app::MainWindow window(nullptr, kiv_app::MainWindow::Folders::Empty);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window) || !window.open_path(path)) return false;
  auto* tab = qobject_cast<kiv_app::PdfViewerWidget*>(window.current_tab());
  if (tab == nullptr) return false;
  tab->show_find();
  tab->find_bar()->setNeedle(QStringLiteral("word"));
  if (!QTest::qWaitFor([&] { return tab->search_model()->rowCount({}) == 6; })) return false;
  kiv_app_test::settle(800);
  return kiv_app_test::save_window(window, folder, QStringLiteral("pdf-window.png"), "viewers screenshot");
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QDir().mkpath(folder)) return 1;
    return zoom_menu(folder) && pdf_highlights(folder) && pdf_toolbar(folder) && pdf_window(folder) ? 0 : 1;
  });
}
