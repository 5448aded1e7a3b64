/*
 * Loads files into an EditorWidget, changes them on disk behind its back, and checks how the tab
 * answers: a silent reload, a banner that asks, or a notice of deletion. The changes are made with
 * plain system calls, file replacement, deletion and shifted modification times. Change notices
 * arrive through the event loop, so most checks wait with QTRY macros for a message, a signal or
 * new text. The tests share one temporary directory and the global watch setting, which is
 * switched back on after each of them.
 */
#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/help/HelpTarget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/view/TextView.h"
#include "app/widgets/BigFileBanner.h"
#include "app/widgets/ExternalChangeBanner.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::numbered_lines;
using editor_tab_test::SchedulerHold;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;

namespace {

// The silent reload's exact status text. A reload asked for on the banner says only "File
// reloaded", so comparing whole strings tells the two paths apart.
const QString kReloadedSilently = QStringLiteral("File reloaded (changed on disk)");

// Turns the primary caret's offset into a line number counted from zero, so the last line is
// line_count() - 1.
std::uint32_t caret_line(const EditorWidget& tab) {
  return tab.document()->table().line_at(tab.view()->carets().primary().position);
}

// Finds the button by object name. The callers use the result without a null check, so the name
// must stay in step with the banner.
QPushButton* reload_button(const EditorWidget& tab) {
  return tab.external_banner()->findChild<QPushButton*>(kiv_app::ExternalChangeBanner::kReloadName);
}

// Writes to the process-wide settings store, so the value outlives the tab and the test; cleanup()
// puts it back.
void set_watching(bool on) { kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileWatchExternalChanges, on); }

// The file's modification time moved `seconds` into the past, so that its
// stamp is not fresh when it is loaded.
bool age_file(const QString& path, int seconds) {
  // Setting a file time needs an open file. ReadWrite keeps the contents, where WriteOnly alone
  // would empty the file.
  QFile file(path);
  return file.open(QIODevice::ReadWrite) &&
         file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// The ways programs rewrite a file in place: the file is empty for a moment
// of `pause_us`, then holds `bytes`.
enum class Rewrite { TruncatingOpen, Copy, TruncateFlushWrite };

// Returns true only if every step succeeded. A failed open returns at once; later failures are
// kept in `ok`, so that the descriptor is still closed. It touches no widget and blocks while it
// pauses, so a test can run it on a second thread while the event loop goes on.
bool rewrite(const QString& path, const QByteArray& bytes, Rewrite how, int pause_us) {
  const QByteArray name = QFile::encodeName(path);
  const auto pause = [pause_us] { std::this_thread::sleep_for(std::chrono::microseconds(pause_us)); };
  // A short write counts as a failure and is not resumed; an error gives -1, which cannot equal
  // the size either.
  const auto write_all = [](int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
  };
  bool ok = false;
  switch (how) {
    case Rewrite::TruncatingOpen: {  // printf ... > file
      const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
      if (fd < 0) return false;
      // The file has length zero during this pause. A tab that reads it now sees an empty file and
      // has to notice the write that follows.
      pause();
      ok = write_all(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
      // close() stands first so that it runs even when the write failed; the other way round, the
      // short circuit would skip it.
      ok = ::close(fd) == 0 && ok;
      break;
    }
    case Rewrite::Copy: {  // cp other file: the source's bytes in pieces
      const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC, 0644);
      if (fd < 0) return false;
      pause();
      // Two writes give a reader the chance to see only the first part. The second size is a
      // subtraction so that an odd byte is not lost: 11 bytes go out as 5 and 6.
      const std::size_t half = static_cast<std::size_t>(bytes.size()) / 2;
      ok = write_all(fd, bytes.constData(), half) &&
           write_all(fd, bytes.constData() + half, static_cast<std::size_t>(bytes.size()) - half);
      ok = ::close(fd) == 0 && ok;
      break;
    }
    case Rewrite::TruncateFlushWrite: {
      // Opened without O_TRUNC, because emptying the file is a step of its own here. Nothing has
      // been written yet, so the file position is still 0 when the write comes.
      const int fd = ::open(name.constData(), O_WRONLY);
      if (fd < 0) return false;
      // The empty state is flushed before the pause. If either call fails, the write is skipped
      // but the descriptor is still closed.
      ok = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
      pause();
      ok = ok && write_all(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
      ok = ::close(fd) == 0 && ok;
      break;
    }
  }
  return ok;
}

// Undoes set_after_read_seam at the end of a test, however it ends.
struct AfterReadSeam {
  // The seam is static and so applies to every tab, not to one object. The guard must live as long
  // as the reads it is meant to catch.
  explicit AfterReadSeam(std::function<void(const std::filesystem::path&)> seam) {
    EditorWidget::set_after_read_seam(std::move(seam));
  }
  // Installs an empty function, not the seam that was there before, so nested guards would not
  // restore the outer one.
  ~AfterReadSeam() { EditorWidget::set_after_read_seam({}); }
  // A copy would clear the seam when it is destroyed, while the first guard still relies on it.
  AfterReadSeam(const AfterReadSeam&) = delete;
  AfterReadSeam& operator=(const AfterReadSeam&) = delete;
};

}  // namespace

class EditorWidgetExternalTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and data row; a failure here keeps the test itself
  // from running without a directory.
  void init() { QVERIFY(dir.isValid()); }
  // Also runs after a failed test, so one that stopped with watching switched off does not spoil
  // the next.
  void cleanup() { set_watching(true); }

  void aCleanFileReloadsSilentlyOnItsLine() {
    const QString path = write_file(dir, "ten.log", numbered_lines(10'000'000));
    EditorWidget tab(no_plugins(), nullptr);
    tab.resize(600, 400);
    QVERIFY(tab.load_file(fs(path)));
    // Held in memory once indexed: a clean file that is neither mapped nor
    // large reloads by itself.
    QTRY_VERIFY(!tab.document()->table().has_mapping());
    tab.jump_to_line(99);
    QStringList messages;
    connect(&tab, &EditorWidget::statusMessage, &tab, [&](const QString& text) { messages << text; });

    // The reload itself says "Opening ten.log…" first (10 MB).
    QVERIFY(editor_tab_test::replace_file(dir, "ten.log", numbered_lines(10'500'000)));
    QTRY_VERIFY(messages.contains(kReloadedSilently));
    // Being last matters as well: no further message may follow and hide the news of the reload.
    QCOMPARE(messages.last(), kReloadedSilently);
    QCOMPARE(caret_line(tab), 99u);
    QVERIFY(!tab.external_change_pending());

    // The second version must have left its mapping too, or the next change would raise the banner
    // instead of reloading.
    QTRY_VERIFY(!tab.document()->table().has_mapping());
    messages.clear();
    QVERIFY(editor_tab_test::replace_file(dir, "ten.log", numbered_lines(300)));
    // Compares the whole list: a small file reloads without an "Opening" message before it.
    QTRY_COMPARE(messages, QStringList{kReloadedSilently});
    QCOMPARE(caret_line(tab), tab.line_count() - 1);
  }

  void theBannerAsksInsteadOfReloading_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("mapped") << "mapped";
    QTest::newRow("64 MiB in memory") << "large";
    QTest::newRow("unsaved changes") << "dirty";
  }
  // Each row meets one condition that rules out a silent reload: a mapped file, a text at the size
  // limit, or unsaved edits. The file then grows by a line, and the tab must ask while it keeps
  // its document.
  void theBannerAsksInsteadOfReloading() {
    QFETCH(QString, kind);
    QString path;
    if (kind == "mapped") path = write_file(dir, "mapped.log", numbered_lines(editor::kLargeTextBytes));
    // A code page is decoded into memory, not mapped.
    if (kind == "large")
      path = write_file(dir, "large.txt", QByteArray(static_cast<qsizetype>(EditorWidget::kSilentReloadLimit), '\xe0'));
    if (kind == "dirty") path = write_file(dir, "small.txt", "small\n");
    EditorWidget tab(no_plugins(), nullptr);
    // Taken before the load, because the mapped row needs the mapping to be still there when the
    // file changes; once indexing is done, a mapping can be given up.
    SchedulerHold hold(tab.scheduler());
    QVERIFY(tab.load_file(fs(path), kind == "large" ? std::optional(editor::encoding::TextEncoding::Windows1251)
                                                    : std::nullopt) == EditorWidget::kLoaded);
    QCOMPARE(tab.document()->table().has_mapping(), kind == "mapped");
    // Makes the tab dirty while the file on disk stays as it was loaded.
    if (kind == "dirty") tab.document()->insert(0, "mine ", 1);
    const editor::Document* before = tab.document();
    QSignalSpy detected(&tab, &EditorWidget::externalChangeDetected);
    QSignalSpy messages(&tab, &EditorWidget::statusMessage);

    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("appended\n");
    file.close();
    QTRY_COMPARE(detected.size(), 1);
    QVERIFY(tab.external_change_pending());
    // isHidden() and not isVisible(): the tab is never shown, so a child of it would not count as
    // visible even with the banner up.
    QVERIFY(!reload_button(tab)->isHidden());
    // The same document object and no status message: nothing was reloaded behind the question.
    QCOMPARE(tab.document(), before);
    QCOMPARE(messages.size(), 0);
  }

  void aCleanTabFollowsEveryRewrite_data() {
    QTest::addColumn<Rewrite>("how");
    QTest::newRow("truncating open") << Rewrite::TruncatingOpen;
    QTest::newRow("copy") << Rewrite::Copy;
    QTest::newRow("truncate, flush, write") << Rewrite::TruncateFlushWrite;
  }
  void aCleanTabFollowsEveryRewrite() {
    QFETCH(Rewrite, how);
    const QString path = write_file(dir, "ext.txt", "first\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    // The fixed seed makes a build draw the same pauses, from 0 to 5 ms, each time it runs.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pause_us(0, 5000);
    for (int i = 0; i < 50; ++i) {
      // Every rewrite the same size: only the time tells them apart, and
      // the time may not move between two of them.
      const QByteArray bytes = QByteArray("rewrite ") + QByteArray::number(i).rightJustified(2, '0') + '\n';
      bool written = false;
      // The pause is drawn in the capture, on the test's thread, so the generator is not shared.
      // The writer needs its own thread because the tab must be able to react while the file is
      // empty.
      std::thread writer([&, pause = pause_us(random)] { written = rewrite(path, bytes, how, pause); });
      QTRY_COMPARE(QByteArray::fromStdString(editor_tab_test::text_of(tab)), bytes);
      // `written` may be read only after the join, which orders the writer's assignment before the
      // check.
      writer.join();
      QVERIFY(written);
      // Settled: nothing that is still on its way changes it again.
      QTest::qWait(20);
      QCOMPARE(QByteArray::fromStdString(editor_tab_test::text_of(tab)), editor_tab_test::read_file(path));
      QVERIFY(!tab.is_dirty());
    }
  }

  void aWriteWhileTheFileIsReadIsFollowed_data() {
    QTest::addColumn<bool>("reload");
    QTest::newRow("open") << false;
    QTest::newRow("silent reload") << true;
  }
  void aWriteWhileTheFileIsReadIsFollowed() {
    QFETCH(bool, reload);
    const QString path = write_file(dir, "race.txt", "as read\n");
    EditorWidget tab(no_plugins(), nullptr);
    // Loaded before the seam is installed, so this read is not counted and the first one counted
    // is the reload's.
    if (reload) QVERIFY(tab.load_file(fs(path)));
    // Both variables are declared before the guard and so outlive it; the seam refers to them and
    // is cleared first.
    int reads = 0;
    bool overtaken = false;
    // The first read of the file is overtaken by a writer, before the
    // watch points at the file again.
    AfterReadSeam seam([&](const std::filesystem::path&) {
      // Only the first read is overtaken. Rewriting after every read would make each follow-up
      // read stale again, without end.
      if (reads++ == 0) overtaken = rewrite(path, "written meanwhile\n", Rewrite::TruncatingOpen, 0);
    });
    if (reload) {
      QVERIFY(rewrite(path, "rewritten\n", Rewrite::TruncatingOpen, 0));
    } else {
      QVERIFY(tab.load_file(fs(path)));
    }
    QTRY_COMPARE(QByteArray::fromStdString(editor_tab_test::text_of(tab)), QByteArray("written meanwhile\n"));
    QVERIFY(overtaken);
    QVERIFY(!tab.is_dirty());
    // The tab must hold the stamp of the later version, or the next notice would be compared with
    // a state that is gone.
    QCOMPARE(tab.disk_stamp(), EditorWidget::DiskStamp::of(fs(path)));
    QTest::qWait(50);
    // Two reads: the overtaken one and the one that follows it. The wait before gives a needless
    // third the time to show up.
    QCOMPARE(reads, 2);
  }

  void aFreshStampLetsASameSizeRewriteThrough() {
    const QString path = write_file(dir, "fresh.txt", "before\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    // The file was written a moment ago, so its time cannot yet prove that the bytes are
    // unchanged. The reload below depends on this.
    QVERIFY(tab.disk_stamp_fresh());
    // Same size, and the time set back to the one the tab holds: the stamp
    // alone cannot see the change.
    const std::int64_t held = tab.disk_stamp()->mtime_ns;
    QVERIFY(rewrite(path, "after!\n", Rewrite::TruncatingOpen, 0));
    // Leaves the access time alone and splits the held time into seconds and nanoseconds:
    // 1'500'000'123 becomes 1 and 500'000'123. A rounded time would make the stamps differ, and
    // the test would prove nothing.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {held / 1'000'000'000, held % 1'000'000'000}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    // Confirms the setup: "before\n" and "after!\n" are both 7 bytes and the times agree, so only
    // the contents can give the change away.
    QCOMPARE(EditorWidget::DiskStamp::of(fs(path)), tab.disk_stamp());
    QTRY_COMPARE(QByteArray::fromStdString(editor_tab_test::text_of(tab)), QByteArray("after!\n"));
  }

  void onlyARealChangeCounts() {
    const QString path = write_file(dir, "a.txt", "same size\n");
    // An old file: its stamp vouches for its bytes.
    QVERIFY(age_file(path, 3600));
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QSignalSpy messages(&tab, &EditorWidget::statusMessage);
    QSignalSpy detected(&tab, &EditorWidget::externalChangeDetected);
    // Calls the handler directly, as a notice without a change. The stamp is the same and an hour
    // old, so the tab must stay silent.
    tab.on_file_changed(path);
    QCOMPARE(messages.size() + detected.size(), 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only the time moves, to a minute ahead; the bytes stay. A different stamp is enough for a
    // reload.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), kReloadedSilently);
  }

  // The text stays in the tab, since it may be the last copy. The banner comes up without its
  // Reload button, as there is nothing left to load.
  void aDeletedFileIsReportedNotReloaded() {
    const QString path = write_file(dir, "gone.txt", "text\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QSignalSpy deleted(&tab, &EditorWidget::externalFileDeleted);
    QSignalSpy messages(&tab, &EditorWidget::statusMessage);
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE(deleted.size(), 1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("File deleted on disk"));
    QVERIFY(tab.external_change_pending());
    QVERIFY(reload_button(tab)->isHidden());
    QCOMPARE(tab.document()->table().substr(0, 5), std::string("text\n"));
  }

  void aFileReplacedByARenameStaysWatched() {
    const QString path = write_file(dir, "a.txt", "one\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QSignalSpy messages(&tab, &EditorWidget::statusMessage);
    // Two rounds are needed. QFileSystemWatcher drops a path whose file was removed or replaced,
    // so the second change arrives only if the tab added the path again after the first.
    for (const QByteArray& text : {QByteArray("two two\n"), QByteArray("three three three\n")}) {
      QVERIFY(editor_tab_test::replace_file(dir, "a.txt", text));
      QTRY_COMPARE(QByteArray::fromStdString(tab.document()->table().substr(0, 100)), text);
    }
    QCOMPARE(messages.size(), 2);
    QCOMPARE(tab.file_watcher()->files(), QStringList{path});
  }

  void reloadOnTheBannerSaysSo() {
    const QString path = write_file(dir, "a.txt", "old\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    // Unsaved text makes the change wait on the banner; a clean tab would have reloaded by itself.
    tab.document()->insert(0, "mine ", 1);
    QSignalSpy messages(&tab, &EditorWidget::statusMessage);
    write_file(dir, "a.txt", "new text\n");
    QTRY_VERIFY(tab.external_change_pending());
    reload_button(tab)->click();
    // The click does its work before it returns, so there is no waiting here. The user's edit is
    // discarded with the old text.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("File reloaded"));
    QCOMPARE(tab.document()->table().substr(0, 100), std::string("new text\n"));
    QVERIFY(!tab.is_dirty());
    QVERIFY(!tab.external_change_pending());
  }

  void theWatchSettingTakesEffectAtTheNextLoadOrSave() {
    const QString path = write_file(dir, "a.txt", "text\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    QCOMPARE(tab.file_watcher()->files(), QStringList{path});
    set_watching(false);
    // Turning the setting off does not touch a watch that is already in place; it is read again at
    // the next load or save.
    QCOMPARE(tab.file_watcher()->files(), QStringList{path});
    QVERIFY(tab.load_file(fs(path)));
    QVERIFY(tab.file_watcher()->files().isEmpty());
    set_watching(true);
    QVERIFY(tab.save());
    QCOMPARE(tab.file_watcher()->files(), QStringList{path});
    set_watching(false);
    QVERIFY(tab.save());
    QVERIFY(tab.file_watcher()->files().isEmpty());
  }

  // Text that is read from a mapping is lost when the file shrinks, and touching pages past the
  // new end can kill the process. The tab therefore turns read-only and refuses to save, even
  // under another name.
  void aMappedFileCutShortIsNeverSavedOver() {
    const QString path = write_file(dir, "cut.log", numbered_lines(2 * editor::kLargeTextBytes));
    const QString copy = dir.filePath("copy.log");
    EditorWidget tab(no_plugins(), nullptr);
    SchedulerHold hold(tab.scheduler());
    QVERIFY(tab.load_file(fs(path)));
    QVERIFY(tab.document()->table().has_mapping());
    QSignalSpy detected(&tab, &EditorWidget::externalChangeDetected);
    QVERIFY(QFile::resize(path, 1'048'576));
    QTRY_COMPARE(detected.size(), 1);
    QVERIFY(tab.external_change_pending());
    QVERIFY(tab.is_read_only());

    QSignalSpy messages(&tab, &EditorWidget::statusMessage);
    QVERIFY(!tab.save_as(fs(copy)));
    QVERIFY(tab.last_save_cancelled());
    QCOMPARE(messages.size(), 1);
    // The refusal comes before the target is created, so no partial copy is left behind.
    QVERIFY(!QFile::exists(copy));

    // Loading again maps the file as it is now, which lifts the read-only state and lets the same
    // save succeed.
    QVERIFY(tab.load_file(fs(path)));
    QVERIFY(!tab.is_read_only());
    QVERIFY(tab.save_as(fs(copy)));
  }

  void theLargeFileBannerNamesTheModeAndWhatIsPaused() {
    // 1'610'612'736 bytes are 1.5 times 1024³, hence "1.50 GB" below. A sparse file has this size
    // without taking up the space on disk.
    const QString huge = editor_tab_test::sparse_file(dir, "huge.log", 1'610'612'736, "start\n");
    const QString large = write_file(dir, "large.log", numbered_lines(5 * 1'048'576));
    const QString small = write_file(dir, "small.log", "small\n");
    EditorWidget tab(no_plugins(), nullptr);
    SchedulerHold hold(tab.scheduler());
    const auto context = [&tab] { return tab.property(kiv_app::help::kHelpContextProperty).toStringList(); };

    QVERIFY(tab.load_file(fs(huge)));
    QVERIFY(tab.big_file_banner()->is_shown());
    QString message = tab.big_file_banner()->message();
    for (const char* part : {"huge.log", "1.50 GB", "HugeSlice", "minimap, multi-line regex, symbol indexing"})
      QVERIFY2(message.contains(QLatin1String(part)), qPrintable(message));
    // The help context follows the banner: a slug and an anchor while a large file is open, and an
    // empty list once the small one is loaded.
    QCOMPARE(context(), (QStringList{kiv_app::help::kLargeFilesLink.slug, kiv_app::help::kLargeFilesLink.anchor}));

    QVERIFY(tab.load_file(fs(large)));
    message = tab.big_file_banner()->message();
    QVERIFY2(tab.document()->table().size() > 5 * 1'048'576u, "a little over 5 MiB");
    for (const char* part : {"large.log", "5.0 MB", "LargeText", "minimap, multi-line regex, symbol indexing"})
      QVERIFY2(message.contains(QLatin1String(part)), qPrintable(message));

    QVERIFY(tab.load_file(fs(small)));
    QVERIFY(!tab.big_file_banner()->is_shown());
    QVERIFY(context().isEmpty());
  }

 private:
  // Created once for the whole class. Some tests use the same file names, so each writes its file
  // before loading it.
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetExternalTest)
#include "EditorWidgetExternalTest.moc"
