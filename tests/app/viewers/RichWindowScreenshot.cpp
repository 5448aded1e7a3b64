// Screenshots of the real main window with rich-text tabs, for people to
// look at, on the X platform (run under xvfb-run) with the built format
// plug-ins: an EPUB open on its second chapter with its description toggle
// (rich-epub.png), a long book while it loads (rich-loading.png), an RTF
// letter whose unsaved changes wait behind the recovery banner because the
// file changed since (rich-recovery.png), and one with the find bar at its
// second of five matches (rich-find.png), and an EPUB chapter with a
// picture wider than the page's text column (rich-picture.png), and that
// chapter with the caret in a bold link, its card open under the toolbar's
// link button (rich-toolbar.png), and over it the link dialog editing that
// link (rich-link-dialog.png) and the picture dialog with a picture loaded
// (rich-image-dialog.png).
// Writes the PNGs into the folder named by the one argument and prints
// their paths; exits non-zero when a window could not be shown or grabbed.
//
//   xvfb-run -a rich_window_screenshot build/test/screenshots
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <cstdio>
#include <functional>

#include "AppTestEnvironment.h"
#include "RichTabTestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/find/FindBar.h"
#include "app/plugins/RichCodecCache.h"
#include "app/viewers/ImageDialog.h"
#include "app/viewers/LinkDialog.h"
#include "app/viewers/LinkPopover.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "plugins/richtext/RichText.h"
#include "tests/app/shell/ScreenshotSupport.h"

namespace {

bool save(kiv_app::MainWindow& window, const QString& folder, const QString& name) {
  return kiv_app_test::save_window(window, folder, name, "rich-text screenshot");
}

// A window with the format plug-ins, `path` opened in it and shown; null
// when it did not open.
std::unique_ptr<kiv_app::MainWindow> window_with(const QString& path) {
  auto window = std::make_unique<kiv_app::MainWindow>(nullptr, kiv_app::MainWindow::Folders::Empty);
  window->resize(1280, 820);
  if (!window->open_file_in_tab(path)) return nullptr;
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  return window;
}

kiv_app::RichEditorWidget* rich_tab(kiv_app::MainWindow& window) {
  return qobject_cast<kiv_app::RichEditorWidget*>(window.current_tab());
}

// The page scrolled so that the second chapter starts at the top.
void show_second_chapter(kiv_app::RichEditorWidget& tab) {
  int chapters = 0;
  for (QTextBlock block = tab.document()->begin(); block.isValid(); block = block.next()) {
    if (!block.blockFormat().hasProperty(richtext::kBlockChapterId) || ++chapters < 2) continue;
    QTextCursor cursor(block);
    tab.paper_view()->setTextCursor(cursor);
    const QRectF where = tab.document()->documentLayout()->blockBoundingRect(block);
    tab.paper_view()->verticalScrollBar()->setValue(static_cast<int>(where.top()));
    return;
  }
}

// A letter of a few paragraphs as pandoc writes RTF.
QString write_letter(const QTemporaryDir& dir) {
  return rich_tab_test::write_file(
      dir, "letter.rtf",
      rich_tab_test::pandoc("% A letter\n\nOne morning the letter came, one of many.\n\n"
                            "It asked for one answer only, and one was given.\n\nThe last one closed it.\n",
                            "rtf"));
}

// A book of one chapter with a 1200 x 500 picture between its paragraphs.
QByteArray book_with_picture() {
  QImage picture(1200, 500, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 0, 500);
  sky.setColorAt(0, QColor(0xf2, 0xb2, 0x6b));
  sky.setColorAt(1, QColor(0x2d, 0x5f, 0x8a));
  painter.fillRect(picture.rect(), sky);
  painter.fillRect(QRect(0, 380, 1200, 120), QColor(0x1d, 0x3b, 0x55));
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return book_test::checkable_book(
      book_test::EpubVersion::Epub3,
      "<h1>The harbour</h1><p>Before the boats went out the water lay still, and the light came up behind the "
      "hills in long bands of colour.</p><p><img src=\"../Images/p.png\" alt=\"The harbour at dawn\"/></p>"
      "<p>By the time the first nets were in, <b><a href=\"https://example.org/tides\">the tide tables</a></b> "
      "said the day was an ordinary grey.</p>",
      png);
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(folder);
    for (const char* name : {"bookzip_codec.so", "xmlbook_codec.so", "richrun_codec.so"})
      if (kiv_app::MainWindow::plugin_manager().load_one(std::filesystem::path(KIV_PLUGIN_DIR) / name) == nullptr)
        return 1;

    {
      auto window = window_with(QStringLiteral(KIV_PACKAGING_GUIDE_EPUB));
      if (!window || rich_tab(*window) == nullptr) return 1;
      while (rich_tab(*window)->is_loading()) QCoreApplication::processEvents();
      show_second_chapter(*rich_tab(*window));
      kiv_app_test::settle(800);
      if (!save(*window, folder, QStringLiteral("rich-epub.png"))) return 1;
    }
    {
      QTemporaryDir dir;
      auto window = window_with(rich_tab_test::write_file(dir, "long.epub", rich_tab_test::epub_of_chapters(400)));
      if (!window || rich_tab(*window) == nullptr || !rich_tab(*window)->is_loading()) return 1;
      // A few batches in, far from the end.
      for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
      if (!rich_tab(*window)->is_loading() || !save(*window, folder, QStringLiteral("rich-loading.png"))) return 1;
    }
    {
      QTemporaryDir dir;
      const QString path = write_letter(dir);
      editor::recovery::Record record;
      {
        editor::PluginManager& plugins = kiv_app::MainWindow::plugin_manager();
        kiv_app::RichEditorWidget edited(kiv_app::rich_plugin_codec_for(plugins, "rtf"), plugins);
        if (!edited.load_file(kiv_app::to_fs_path(path))) return 1;
        QTextCursor(edited.document()).insertText(QStringLiteral("Dear reader, "));
        record = edited.capture_recovery().record;
      }
      // Changed on disk since the changes were made.
      QFile file(path);
      if (!file.open(QIODevice::Append) || file.write("\n") != 1) return 1;
      file.close();
      auto window = window_with(path);
      if (!window || rich_tab(*window) == nullptr) return 1;
      rich_tab(*window)->restore_recovery(record);
      kiv_app_test::settle(600);
      if (!save(*window, folder, QStringLiteral("rich-recovery.png"))) return 1;
    }
    {
      QTemporaryDir dir;
      auto window = window_with(write_letter(dir));
      if (!window || rich_tab(*window) == nullptr) return 1;
      kiv_app::RichEditorWidget& tab = *rich_tab(*window);
      tab.show_find();
      tab.find_bar()->setNeedle(QStringLiteral("one"));
      tab.rich_navigate(1);
      kiv_app_test::settle(600);
      if (!save(*window, folder, QStringLiteral("rich-find.png"))) return 1;
    }
    {
      QTemporaryDir dir;
      auto window = window_with(rich_tab_test::write_file(dir, "harbour.epub", book_with_picture()));
      if (!window || rich_tab(*window) == nullptr) return 1;
      kiv_app_test::settle(600);
      if (!save(*window, folder, QStringLiteral("rich-picture.png"))) return 1;
      kiv_app::RichEditorWidget& tab = *rich_tab(*window);
      const QTextCursor found = tab.document()->find(QStringLiteral("tide tables"));
      if (found.isNull()) return 1;
      QTextCursor caret(tab.document());
      caret.setPosition(found.selectionStart() + 3);
      tab.paper_view()->setTextCursor(caret);
      tab.open_link_popover();
      kiv_app_test::settle(600);
      if (!save(*window, folder, QStringLiteral("rich-toolbar.png"))) return 1;
      tab.link_popover()->hide();
      {
        kiv_app::LinkDialog dialog(QStringLiteral("the tide tables"), QStringLiteral("https://example.org/tides"), true,
                                   &tab);
        dialog.show();
        kiv_app_test::settle(600);
        if (!save(*window, folder, QStringLiteral("rich-link-dialog.png"))) return 1;
      }
      {
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(QColor(0x3a, 0x7c, 0xa5));
        const QString picture_path = dir.filePath(QStringLiteral("harbour.png"));
        if (!picture.save(picture_path, "PNG")) return 1;
        kiv_app::ImageDialog dialog(&tab);
        dialog.load_path(picture_path);
        dialog.caption_field()->setText(QStringLiteral("The harbour at dawn"));
        dialog.show();
        kiv_app_test::settle(600);
        if (!save(*window, folder, QStringLiteral("rich-image-dialog.png"))) return 1;
      }
    }
    return 0;
  });
}
