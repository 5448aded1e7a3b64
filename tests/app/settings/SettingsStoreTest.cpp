/*
 * Exercises the store through the application's real QSettings location: which keys have a default
 * and of what type, when a write reaches storage, and when changed is emitted. The hand-written
 * table feeds both the check of the key set and a read of each key as its own data row. Every test
 * shares one store instance and one storage, so cleanup() empties the storage after each function
 * and each row. Where it matters whether something was written, the tests ask QSettings directly
 * instead of the store.
 */
#include "AppTest.h"

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using kiv_app::SettingsStore;
namespace settings = kiv_app::settings;

namespace {

// The variant's type counts as much as its content, so 11 has to stay an int and 1.5 a double. The
// key is plain Latin-1 text because it also names the data row.
struct DefaultRow {
  const char* key;
  QVariant value;
};

// Spelled out rather than taken from the header: these texts and values are
// what users' settings files hold, so a change to any of them must show here.
const DefaultRow kDefaults[] = {
    {"settings/appearance/density", QStringLiteral("comfortable")},
    {"settings/appearance/accent", QStringLiteral("#4c8dff")},
    {"settings/appearance/language", QStringLiteral("en")},
    {"settings/font/editorFamily", QStringLiteral("Menlo, Consolas, monospace")},
    {"settings/font/editorSize", 11},
    {"settings/font/editorLineHeight", 1.5},
    {"settings/font/uiFamily", QStringLiteral("system-ui")},
    {"settings/font/uiSize", 13},
    {"settings/font/panelFamily", QStringLiteral("system-ui")},
    {"settings/font/panelSize", 12},
    {"settings/editor/lineNumbers", true},
    {"settings/editor/currentLine", true},
    {"settings/editor/wordWrap", false},
    {"settings/editor/whitespace", QStringLiteral("selection")},
    {"settings/editor/wrapIndent", QStringLiteral("none")},
    {"settings/editor/foldMarkers", true},
    {"settings/editor/caretWidth", 2},
    {"settings/editor/eolMarkers", false},
    {"settings/editor/ligatures", true},
    {"settings/editor/cellGrid", true},
    {"settings/indent/autoDetect", true},
    {"settings/indent/type", QStringLiteral("spaces")},
    {"settings/indent/width", 4},
    {"settings/indent/autoIndent", true},
    {"settings/file/encoding", QStringLiteral("utf-8")},
    {"settings/file/eol", QStringLiteral("lf")},
    {"settings/file/bigFileMiB", 16},
    {"settings/session/restoreTabs", true},
    {"settings/session/keepUnsaved", true},
    {"settings/file/recentFilesMax", 5},
    {"settings/file/indexCache", true},
    {"settings/file/watchExternalChanges", true},
    {"settings/autosave/enabled", false},
    {"settings/autosave/intervalSec", 30},
    {"settings/search/caseSensitive", false},
    {"settings/search/wholeWord", false},
    {"settings/search/regex", false},
    {"settings/search/wrap", true},
    {"settings/search/highlight", true},
    {"settings/search/persistHistory", false},
    {"settings/search/autoScope", false},
    {"settings/search/useGitignore", true},
    {"settings/search/showFragment", false},
    {"settings/search/autoDefenderExclude", false},
    {"settings/reading/pageWidth", 680},
    {"settings/reading/zoomPct", 100},
    {"settings/reading/colorPreset", QStringLiteral("theme")},
    {"settings/lsp/enabled", false},
    {"settings/lsp/clangdPath", QStringLiteral("clangd")},
    {"settings/updates/auto", true},
    {"settings/updates/interval", QStringLiteral("week")},
};

QString settings_file() { return QSettings().fileName(); }

// Goes past the store on purpose: store.value() answers with the default for an absent key, so it
// cannot tell a stored default from nothing stored.
bool stored(const QString& key) { return QSettings().contains(key); }

// Makes the next QSettings read the file from disk, as a later run would:
// what this process wrote is then given back as text, not as the typed value.
void reread_from_disk() {
  // QSettings keeps the parsed file in memory and parses it again once its size or modification
  // time differs. Ten seconds ahead is a difference whatever the time resolution of the file
  // system; ReadWrite leaves the content alone.
  QFile file(settings_file());
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
}

}  // namespace

class SettingsStoreTest : public QObject {
  Q_OBJECT

  SettingsStore& store = SettingsStore::instance();

 private slots:
  // QtTest also runs this after a failed test, so values left by an early return do not reach the
  // next one.
  void cleanup() { QSettings().clear(); }

  void defaultsTableHoldsExactlyTheListedKeys() {
    QStringList expected;
    for (const DefaultRow& row : kDefaults) expected << QString::fromLatin1(row.key);
    QStringList actual = settings::default_settings().keys();
    // Only the set of keys matters, not the order in which either side lists them.
    expected.sort();
    actual.sort();
    QCOMPARE(actual, expected);
    // A new setting needs a new row in the table and a new number here.
    QCOMPARE(actual.size(), 51);
  }

  void unstoredKeyReadsItsTypedDefault_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    for (const DefaultRow& row : kDefaults) QTest::newRow(row.key) << QString::fromLatin1(row.key) << row.value;
  }
  void unstoredKeyReadsItsTypedDefault() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QVariant read = store.value(key);
    // Checked apart from the value, because variants of different number types can compare equal:
    // an int 11 equals a double 11.0.
    QCOMPARE(read.metaType(), value.metaType());
    QCOMPARE(read, value);
  }

  void keyOutsideStoreAndTableIsInvalid() {
    QVERIFY(!store.value(QStringLiteral("settings/editor/noSuchKey")).isValid());
  }

  void writeEqualToCurrentValueWritesNothing_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("the default") << QString(settings::kFontPanelSize) << QVariant(12);
    // The default is the int 30. Text with the same digits counts as the same value, so the write
    // is dropped; the two rows below do this for a bool and a double.
    QTest::newRow("digits of the default") << QString(settings::kAutosaveIntervalSec) << QVariant("30");
    QTest::newRow("text of a bool default") << QString(settings::kEditorLineNumbers) << QVariant("true");
    QTest::newRow("text of a double default") << QString(settings::kFontEditorLineHeight) << QVariant("1.5");
  }
  void writeEqualToCurrentValueWritesNothing() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QSignalSpy spy(&store, &SettingsStore::changed);
    store.setValue(key, value);
    QCOMPARE(spy.count(), 0);
    // Silence alone would not do, since a value could be stored without a signal.
    QVERIFY(!stored(key));
  }

  // The default is 5, so the first 9 differs and is stored. The second 9 equals the current value,
  // and so does the text "9", which leaves one signal for three writes.
  void differingWriteIsStoredAndAnnouncedOnce() {
    const QString key = settings::kFileRecentFilesMax;
    QVariant seen_in_slot;
    QSignalSpy spy(&store, &SettingsStore::changed);
    // Reads the store from inside the signal: the new value must already be there, and a signal
    // sent too early would show 5.
    connect(&store, &SettingsStore::changed, this, [&](const QString&) { seen_in_slot = store.value(key); });
    store.setValue(key, 9);
    store.setValue(key, 9);
    store.setValue(key, QStringLiteral("9"));
    // The slot holds references to locals while the store outlives this function. It goes before
    // the first check because a failing QCOMPARE returns at once.
    disconnect(&store, &SettingsStore::changed, this, nullptr);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), key);
    QCOMPARE(seen_in_slot, QVariant(9));
    QCOMPARE(store.value(key), QVariant(9));
  }

  // "soon" cannot equal the default 30, so it is stored and comes back as text; the store does not
  // force a value into its default's type.
  void textThatIsNoNumberDiffersFromANumber() {
    QSignalSpy spy(&store, &SettingsStore::changed);
    store.setValue(settings::kAutosaveIntervalSec, QStringLiteral("soon"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(store.value(settings::kAutosaveIntervalSec), QVariant(QStringLiteral("soon")));
  }

  void resetAnnouncesOnlyARemovedValue() {
    const QString key = settings::kEditorWordWrap;
    QSignalSpy spy(&store, &SettingsStore::changed);
    store.reset_key(key);
    QCOMPARE(spy.count(), 0);

    store.setValue(key, true);
    // Drops the signal of the write above, so the next count belongs to the reset alone.
    spy.clear();
    store.reset_key(key);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), key);
    QVERIFY(!stored(key));
    QCOMPARE(store.value(key), QVariant(false));

    store.reset_key(key);
    QCOMPARE(spy.count(), 1);
  }

  // Each value differs from its default (false, 30, 1.5); an equal one would never be written and
  // there would be nothing to read back.
  void valueReadBackAsTextRewritesSilently_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("bool") << QString(settings::kEditorWordWrap) << QVariant(true) << "true";
    QTest::newRow("int") << QString(settings::kAutosaveIntervalSec) << QVariant(45) << "45";
    QTest::newRow("double") << QString(settings::kFontEditorLineHeight) << QVariant(1.25) << "1.25";
  }
  void valueReadBackAsTextRewritesSilently() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    store.setValue(key, value);
    reread_from_disk();
    // Proves that storage now gives text. Without it the second write might only compare a bool
    // with a bool.
    QCOMPARE(QSettings().value(key), QVariant(text));

    QSignalSpy spy(&store, &SettingsStore::changed);
    store.setValue(key, value);
    QCOMPARE(spy.count(), 0);
  }

  void unsavedWriteIsLoggedAndNotAnnounced() {
    const QString path = settings_file();
    // The file has to go first, as no folder can be made at a path a file holds.
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));  // a folder where the file belongs fails the write, even for root
    // Must be announced before the write; QtTest also fails the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^settings: could not write \"settings/editor/wordWrap\" in ")));
    QSignalSpy spy(&store, &SettingsStore::changed);
    store.setValue(settings::kEditorWordWrap, true);
    const QVariant after = store.value(settings::kEditorWordWrap);
    // Removed before the checks, so a failing one does not leave the folder in the way of later
    // tests. The value was read earlier, while the write was still impossible.
    QVERIFY(QDir().rmdir(path));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(after, QVariant(false));
  }
};

KIV_APP_TEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
