/*
 * Checks that settings are copied into an empty current store from either of two older ones, by
 * filling three QSettings stores, running the migration and reading all three back. The data rows
 * state which store wins, what is copied and whether the source is emptied. A last case makes
 * saving fail and expects the earlier store to keep its keys.
 */
#include "AppTest.h"

#include "app/shell/SettingsMigration.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using Keys = QMap<QString, QString>;

namespace {

// QSettings can be neither copied nor moved, so the store must be returned as an unnamed
// temporary.
QSettings earlier_store() {
  return QSettings(QString(kiv_app::kEarlierOrganisation), QString(kiv_app::kEarlierApplication));
}
QSettings generic_store() {
  return QSettings(QString(kiv_app::kGenericOrganisation), QString(kiv_app::kGenericApplication));
}

// Clearing first keeps one row's keys out of the next, and sync() writes the store out before the
// migration runs.
void fill(QSettings&& store, const Keys& keys) {
  store.clear();
  for (auto it = keys.begin(); it != keys.end(); ++it) store.setValue(it.key(), it.value());
  store.sync();
}

Keys read(QSettings&& store) {
  Keys keys;
  for (const QString& key : store.allKeys()) keys.insert(key, store.value(key).toString());
  return keys;
}

const Keys kEarlier{{"settings/editor/wordWrap", "true"}, {"window/geometry", "1280x800"}};
// Near misses are included: "settingsBackup/x" merely begins like the "settings" group, and
// "topLevel" has no group. Three of these six keys are expected to be copied.
const Keys kGeneric{{"settings/font/uiSize", "13"},
                    {"session/tabs", "/work/a.txt"},
                    {"updates/channel", "beta"},
                    {"colors/background", "black"},
                    {"settingsBackup/x", "1"},
                    {"topLevel", "kept"}};
const Keys kGenericOwn{{"settings/font/uiSize", "13"},
                       {"session/tabs", "/work/a.txt"},
                       {"updates/channel", "beta"}};

}  // namespace

class SettingsMigrationTest : public QObject {
  Q_OBJECT

 private slots:
  void copiesOnceIntoAnEmptyStore_data() {
    QTest::addColumn<Keys>("current");
    QTest::addColumn<Keys>("earlier");
    QTest::addColumn<Keys>("generic");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<Keys>("current_after");
    QTest::addColumn<Keys>("earlier_after");
    QTest::newRow("earlier release: copied and emptied, generic untouched")
        << Keys{} << kEarlier << kGeneric << true << kEarlier << Keys{};
    QTest::newRow("generic store: own groups copied, nothing removed")
        << Keys{} << Keys{} << kGeneric << true << kGenericOwn << Keys{};
    QTest::newRow("generic store without own groups")
        << Keys{} << Keys{} << Keys{{"colors/background", "black"}} << false << Keys{} << Keys{};
    QTest::newRow("current store with one key: no migration")
        << Keys{{"settings/x", "1"}} << kEarlier << kGeneric << false
        << Keys{{"settings/x", "1"}} << kEarlier;
  }
  void copiesOnceIntoAnEmptyStore() {
    QFETCH(Keys, current);
    QFETCH(Keys, earlier);
    QFETCH(Keys, generic);
    QFETCH(bool, copied);
    QFETCH(Keys, current_after);
    QFETCH(Keys, earlier_after);
    fill(QSettings(), current);
    fill(earlier_store(), earlier);
    fill(generic_store(), generic);

    QCOMPARE(kiv_app::migrate_earlier_settings(), copied);
    QCOMPARE(read(QSettings()), current_after);
    QCOMPARE(read(earlier_store()), earlier_after);
    QCOMPARE(read(generic_store()), generic);

    // In the first row the generic store still holds its own groups here, so a second run that
    // overlooked the filled current store would add them.
    QVERIFY(!kiv_app::migrate_earlier_settings());
    QCOMPARE(read(QSettings()), current_after);
  }

  void anUnsavedCopyLeavesTheEarlierStore() {
    fill(QSettings(), {});
    fill(earlier_store(), kEarlier);
    const QString current_file = QSettings().fileName();
    // remove() also fails when there is no file, which is fine here: the path just has to be free
    // for the folder.
    QVERIFY(QFile::remove(current_file) || !QFileInfo::exists(current_file));
    QVERIFY(QDir().mkpath(current_file));  // a folder where the file should go
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not copy"));
    QVERIFY(!kiv_app::migrate_earlier_settings());
    QCOMPARE(read(earlier_store()), kEarlier);
    // The folder would otherwise keep later runs from saving their settings.
    QVERIFY(QDir(current_file).removeRecursively());
  }
};

KIV_APP_TEST_MAIN(SettingsMigrationTest)
#include "SettingsMigrationTest.moc"
