// The main window with the pixel_codec plug-in loaded: a picture opens in
// the picture tab and the status bar shows its own and its shown size; a
// file of a picture's name that the plug-in refuses goes on to a text tab.
#include <QMessageBox>
#include <QTemporaryDir>

#include "AppTest.h"
#include "WindowStatus.h"
#include "PictureTools.h"
#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/ImageViewerWidget.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::ImageViewerWidget;
using kiv_app::MainWindow;

class ImageWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kSessionKeepUnsaved, false);
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/pixel_codec.so"));
  }

  void aPictureOpensInThePictureTab() {
    MainWindow window;
    const QString path = picture_tools::convert(dir, QStringLiteral("photo.jpg"), {"-size", "640x480", "plasma:"});
    QVERIFY(!path.isEmpty());
    QVERIFY(window.open_path(path));
    auto* tab = qobject_cast<ImageViewerWidget*>(window.current_tab());
    QVERIFY(tab);
    auto* tabs = window.findChild<kiv_app::EditorTabWidget*>();
    QCOMPARE(tabs->tabText(0), QStringLiteral("photo.jpg"));
    QCOMPARE(tabs->tabToolTip(0), path);
    const QStringList texts = window_status::texts(window);
    QVERIFY2(texts.contains(QStringLiteral("640 × 480")) && texts.contains(QStringLiteral("JPG")) &&
                 !texts.contains(QStringLiteral("UTF-8")),
             qPrintable(texts.join(u'|')));
    // Opened again, it is the same tab.
    QVERIFY(window.open_path(path));
    QCOMPARE(tabs->count(), 1);
  }

  void aPictureThePluginRefusesOpensAsText() {
    MainWindow window;
    QFile file(dir.filePath(QStringLiteral("notes.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("these are words, no picture\n") > 0);
    file.close();
    QVERIFY(window.open_path(file.fileName()));
    QVERIFY(window.current_editor());
    QVERIFY(!window.findChild<ImageViewerWidget*>());
  }
};

KIV_APP_TEST_MAIN(ImageWindowTest)
#include "ImageWindowTest.moc"
