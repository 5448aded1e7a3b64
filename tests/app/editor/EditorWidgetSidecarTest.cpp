#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/services/SidecarStore.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>

#include <memory>

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::numbered_lines;
using editor_tab_test::SchedulerHold;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;
using kiv_app::SidecarStore;

namespace {

constexpr std::uint64_t kFileBytes = 8 * 1'048'576;

void set_cache(bool on) { kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileIndexCache, on); }

QStringList sidecars() {
  return QDir(SidecarStore::cache_dir())
      .entryList({QStringLiteral("*") + SidecarStore::kSuffix}, QDir::Files);
}

// Opens `path` in a fresh tab and waits until its own line-index job
// completed the index and any store it started is written.
std::unique_ptr<EditorWidget> open_and_index(const QString& path) {
  auto tab = std::make_unique<EditorWidget>(no_plugins(), nullptr);
  QSignalSpy finalized(tab.get(), &EditorWidget::indexFinalized);
  if (!tab->load_file(fs(path))) return nullptr;
  if (!finalized.wait(30'000)) return nullptr;
  QThreadPool::globalInstance()->waitForDone();
  return tab;
}

}  // namespace

class EditorWidgetSidecarTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    SidecarStore::clear_all();
    set_cache(true);
  }

  void aSecondOpenTakesTheIndexFromTheCache() {
    const QString path = write_file(dir, "big.log", numbered_lines(kFileBytes));
    {
      const std::unique_ptr<EditorWidget> first = open_and_index(path);
      QVERIFY(first);
      QVERIFY(first->sidecar_key() != editor::SidecarKey{});
    }
    QCOMPARE(sidecars().size(), 1);

    // The view's own indexing cannot run: only the cache can complete it.
    EditorWidget second(no_plugins(), nullptr);
    SchedulerHold hold(second.scheduler());
    QSignalSpy finalized(&second, &EditorWidget::indexFinalized);
    QVERIFY(second.load_file(fs(path)));
    QVERIFY(second.document()->table().progressive());
    QTRY_VERIFY(!second.document()->table().progressive());
    QCOMPARE(finalized.size(), 1);
    QCOMPARE(second.line_count(), static_cast<unsigned>(numbered_lines(kFileBytes).count('\n') + 1));
    QCOMPARE(second.document()->table().offset_of_line(100'000), numbered_lines(kFileBytes).indexOf("line 100001\n"));
    // What the cache gave is not written again.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(sidecars().size(), 1);
  }

  void anEditedDocumentStoresNothing() {
    const QString path = write_file(dir, "big.log", numbered_lines(kFileBytes));
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QVERIFY(tab.document()->table().progressive());
    // The edit completes the index on the spot, before it changes the text.
    tab.document()->insert(0, "edit ", 1);
    QVERIFY(!tab.document()->table().progressive());
    QVERIFY(tab.is_dirty());
    tab.scheduler().drain_all();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(sidecars().isEmpty());
  }

  void withTheCacheOffNothingIsReadOrWritten() {
    const QString path = write_file(dir, "big.log", numbered_lines(kFileBytes));
    set_cache(false);
    QVERIFY(open_and_index(path));
    QVERIFY(sidecars().isEmpty());

    set_cache(true);
    QVERIFY(open_and_index(path));
    QCOMPARE(sidecars().size(), 1);
    set_cache(false);
    EditorWidget tab(no_plugins(), nullptr);
    SchedulerHold hold(tab.scheduler());
    QVERIFY(tab.load_file(fs(path)));
    QCOMPARE(tab.sidecar_key(), editor::SidecarKey{});
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(tab.document()->table().progressive());
  }

  void aStaleReadIsDropped() {
    // The cached index of one file must not land in the document of the
    // file loaded after it.
    // Both of one size, so only the stamp tells the answers apart.
    const QString first = write_file(dir, "first.log", numbered_lines(kFileBytes).left(kFileBytes));
    QByteArray other(kFileBytes, 'y');
    for (qsizetype at = 49; at < other.size(); at += 50) other[at] = '\n';
    const QString second = write_file(dir, "second.log", other);
    QVERIFY(open_and_index(first));
    EditorWidget tab(no_plugins(), nullptr);
    SchedulerHold hold(tab.scheduler());
    QVERIFY(tab.load_file(fs(first)));
    QVERIFY(tab.load_file(fs(second)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(tab.document()->table().progressive());
  }

 private:
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetSidecarTest)
#include "EditorWidgetSidecarTest.moc"
