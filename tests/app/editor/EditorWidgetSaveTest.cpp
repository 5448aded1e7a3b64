// The editor tab's save off the GUI thread: the tab takes typing while a big
// file is written, the file on disk is the old one until the new one is
// complete, later edits stay unsaved, saves queue behind each other, and a
// failure or a closed tab loses nothing.
#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include <QDir>
#include <QSignalSpy>

#include <atomic>
#include <memory>

#include "app/editor/EditorWidget.h"
#include "app/plugins/SaveDocument.h"
#include "app/view/TextView.h"

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::read_file;
using editor_tab_test::text_of;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;

namespace {

// Holds the save's writer after its first slice until the gate opens.
std::atomic<kiv_app_test::Gate*> g_gate{nullptr};
std::atomic<int> g_slices{0};

void held_slice() {
  ++g_slices;
  if (kiv_app_test::Gate* gate = g_gate.load()) gate->wait();
}

class HeldWriter {
 public:
  HeldWriter() {
    g_slices = 0;
    g_gate = &gate_;
    kiv_app::detail::set_save_slice_probe(&held_slice);
  }
  ~HeldWriter() {
    release();
    kiv_app::detail::set_save_slice_probe(nullptr);
    g_gate = nullptr;
  }
  void release() { gate_.open(); }

 private:
  kiv_app_test::Gate gate_;
};

constexpr int kBlockBytes = 1 << 20;
constexpr int kBigBlocks = 256;  // 256 MiB

// Block `n` of the big file: 1 MiB of 64-byte lines, the first naming it.
QByteArray big_block(int n) {
  static const QByteArray lines = [] {
    QByteArray text;
    for (int line = 0; text.size() < kBlockBytes; ++line)
      text += QByteArray("line ") + QByteArray::number(line).rightJustified(10, '0') + QByteArray(48, '.') + '\n';
    return text;
  }();
  QByteArray block = lines;
  const QByteArray name = QByteArray("block ") + QByteArray::number(n).rightJustified(9, '0');
  block.replace(0, name.size(), name);
  return block;
}

QString write_big_file(const QTemporaryDir& dir) {
  const QString path = dir.filePath("big.log");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  for (int n = 0; n < kBigBlocks; ++n) {
    const QByteArray block = big_block(n);
    if (file.write(block) != block.size()) return {};
  }
  return path;
}

// The file is `head` followed by the big file's blocks.
bool is_head_and_big_file(const QString& path, const QByteArray& head) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.read(head.size()) != head) return false;
  for (int n = 0; n < kBigBlocks; ++n)
    if (file.read(kBlockBytes) != big_block(n)) return false;
  return file.atEnd();
}

QStringList hidden_temporaries(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class EditorWidgetSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir.isValid()); }

  void aBigSaveRunsWhileTheTabTakesTyping() {
    const QString path = write_big_file(dir);
    QVERIFY(!path.isEmpty());
    EditorWidget tab(no_plugins(), nullptr);
    tab.resize(600, 400);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(tab.load_file(fs(path)));
    const QByteArray head("saved edit\n");
    tab.document()->insert(0, head.toStdString(), 1);
    QSignalSpy finished(&tab, &EditorWidget::saveFinished);
    QSignalSpy status(&tab, &EditorWidget::statusMessage);

    HeldWriter held;
    QVERIFY(tab.begin_save_as(fs(path)));
    QTRY_VERIFY(g_slices > 0);
    QVERIFY(tab.save_running());
    // Mid-save: the file is still the old one, the new one a hidden temporary.
    QCOMPARE(read_file(path).left(64), big_block(0).left(64));
    QCOMPARE(hidden_temporaries(dir).size(), 1);

    tab.view()->setFocus();
    QTest::keyClicks(tab.view(), "typed");
    QTRY_VERIFY_WITH_TIMEOUT(text_of(tab).find("typed") != std::string::npos, 50);
    QVERIFY(tab.save_running());
    // A save running more than a second says how far it is.
    QTRY_VERIFY(!status.isEmpty());
    QVERIFY2(status.last().at(0).toString().startsWith(QStringLiteral("Saving big.log… ")),
             qPrintable(status.last().at(0).toString()));

    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!tab.save_running(), 120000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Saved big.log"));
    // The file holds the text as it was when the save began, and nothing else.
    QVERIFY(is_head_and_big_file(path, head));
    QVERIFY(hidden_temporaries(dir).isEmpty());
    QVERIFY(tab.disk_stamp() == EditorWidget::DiskStamp::of(fs(path)));
    // What was typed meanwhile is unsaved; undoing it is clean again.
    QVERIFY(tab.is_dirty());
    tab.undo();
    QVERIFY(text_of(tab).find("typed") == std::string::npos);
    QVERIFY(!tab.is_dirty());
  }

  void aSaveAskedForWhileOneRunsWaitsForIt() {
    const QString path = write_file(dir, "a.txt", "one\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QSignalSpy finished(&tab, &EditorWidget::saveFinished);
    auto held = std::make_unique<HeldWriter>();
    tab.document()->insert(0, "first ", 1);
    QVERIFY(tab.begin_save());
    QTRY_VERIFY(g_slices > 0);
    tab.document()->insert(0, "second ", 2);
    // The first save is let go while the second one waits for it.
    QTimer::singleShot(0, [&held] { held->release(); });
    QVERIFY(tab.begin_save());
    QCOMPARE(finished.size(), 1);
    QVERIFY(tab.wait_for_save());
    QCOMPARE(finished.size(), 2);
    QCOMPARE(read_file(path), QByteArray("second first one\n"));
    QVERIFY(!tab.is_dirty());
  }

  void aFailedSaveKeepsTheTabAsItWas() {
    const QString path = write_file(dir, "a.txt", "one\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    tab.document()->insert(0, "edit ", 1);
    QSignalSpy finished(&tab, &EditorWidget::saveFinished);
    QSignalSpy path_changed(&tab, &EditorWidget::pathChanged);

    QVERIFY(tab.begin_save_as(fs(dir.filePath("no/such/folder/a.txt"))));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!tab.last_save_cancelled());
    QVERIFY(tab.is_dirty());
    QCOMPARE(tab.current_path(), fs(path));
    QCOMPARE(path_changed.size(), 0);
    QCOMPARE(read_file(path), QByteArray("one\n"));
  }

  void aTabClosedWhileItSavesStillWritesTheWholeFile() {
    const QString path = write_file(dir, "a.txt", "one\n");
    auto tab = std::make_unique<EditorWidget>(no_plugins(), nullptr);
    QVERIFY(tab->load_file(fs(path)));
    tab->document()->insert(0, "kept ", 1);
    HeldWriter held;
    QVERIFY(tab->begin_save());
    QTRY_VERIFY(g_slices > 0);
    tab.reset();
    held.release();
    QTRY_COMPARE(read_file(path), QByteArray("kept one\n"));
    QTRY_VERIFY(hidden_temporaries(dir).isEmpty());
  }

 private:
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetSaveTest)
#include "EditorWidgetSaveTest.moc"
