/*
 * Checks what the editor settings accessors give with nothing stored, how they convert stored
 * texts and numbers, and which keys raise the change signal. Values go in through SettingsStore
 * and come out through EditorSettings, two shared instances that outlive the single case. Most
 * slots are driven by tables, and reading_of turns a key into a call of its accessor and the
 * result into an int, so that one slot can compare flags, numbers and enums alike. The settings
 * are emptied after each row, which lets the next one start from the defaults.
 */
#include "AppTest.h"

#include "app/settings/EditorSettings.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QSettings>
#include <QSignalSpy>

#include <functional>

using kiv_app::EditorSettings;
using kiv_app::IndentStyle;
using kiv_app::SettingsStore;
using editor::encoding::TextEncoding;
using editor::layout::WrapIndentMode;
namespace settings = kiv_app::settings;

namespace {

// Every accessor as a number, keyed by the setting it reads.
int reading_of(const QString& key) {
  // The lambdas below hold this reference by reference, so they may be called only while this
  // function runs.
  const EditorSettings& options = EditorSettings::instance();
  const std::pair<QLatin1StringView, std::function<int()>> readers[] = {
      {settings::kEditorLineNumbers, [&] { return int(options.lineNumbersVisible()); }},
      {settings::kEditorCurrentLine, [&] { return int(options.currentLineVisible()); }},
      {settings::kEditorFoldMarkers, [&] { return int(options.foldMarkersVisible()); }},
      {settings::kEditorEolMarkers, [&] { return int(options.eolMarkersVisible()); }},
      {settings::kEditorWhitespace, [&] { return options.whitespaceMode(); }},
      {settings::kEditorWordWrap, [&] { return int(options.wordWrapEnabled()); }},
      {settings::kEditorLigatures, [&] { return int(options.ligatures()); }},
      {settings::kEditorCellGrid, [&] { return int(options.cellGrid()); }},
      {settings::kEditorWrapIndent, [&] { return int(options.wrapIndentMode()); }},
      {settings::kFileIndexCache, [&] { return int(options.indexCacheEnabled()); }},
      {settings::kFileWatchExternalChanges, [&] { return int(options.watchExternalChangesEnabled()); }},
      {settings::kEditorCaretWidth, [&] { return options.caretWidth(); }},
      {settings::kIndentAutoDetect, [&] { return int(options.indentAutoDetect()); }},
      {settings::kIndentType, [&] { return int(options.indentType()); }},
      {settings::kIndentWidth, [&] { return options.indentWidth(); }},
      {settings::kFileEncoding, [&] { return int(options.newDocumentEncoding()); }},
  };
  // A linear search by key text, as the tables hand the key over as a QString.
  for (const auto& [reader_key, read] : readers)
    if (reader_key == key) return read();
  // qFatal does not return, so a row whose key has no reader above ends the whole run instead of
  // comparing a made-up number. kIndentAutoIndent is such a key and can stand only in the table of
  // signals.
  qFatal("no accessor reads %s", qUtf8Printable(key));
}

// Collects the warnings logged while it lives.
class WarningLog {
 public:
  // Qt returns the handler that was active until now; it is kept so that the destructor can put it
  // back.
  WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::note); }
  // Emptying the shared list here lets the next log start with no lines of this one.
  ~WarningLog() {
    qInstallMessageHandler(previous_);
    lines().clear();
  }
  // A Qt message handler is a plain function with no object to write to, so the lines live in a
  // static list. Two logs alive at once would therefore share it.
  static QStringList& lines() {
    static QStringList collected;
    return collected;
  }

 private:
  // Messages of other types are dropped, and none is passed on to the previous handler while the
  // log lives.
  static void note(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) lines() << message;
  }
  QtMessageHandler previous_;
};

}  // namespace

// QtTest pairs a slot with its table by the _data suffix, so the two must be renamed together.
class EditorSettingsTest : public QObject {
  Q_OBJECT

  SettingsStore& store = SettingsStore::instance();

 private slots:
  // QtTest calls this after a failed row too, so a failure leaves no stored value to the rows that
  // follow.
  void cleanup() { QSettings().clear(); }

  // A default reading and the reading of a stored non-default value show
  // that each accessor reads its own key.
  void eachAccessorReadsItsKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("unset");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("reading");
    // The key also names the row. newRow reads the name up to a null character, so the key must be
    // a view of a whole string literal.
    const auto row = [](QLatin1StringView key, int unset, QVariant stored, int reading) {
      QTest::newRow(key.data()) << QString(key) << unset << stored << reading;
    };
    row(settings::kEditorLineNumbers, 1, false, 0);
    row(settings::kEditorCurrentLine, 1, false, 0);
    row(settings::kEditorFoldMarkers, 1, false, 0);
    row(settings::kEditorEolMarkers, 0, true, 1);
    row(settings::kEditorWhitespace, EditorSettings::kWhitespaceInSelection, "all",
        EditorSettings::kWhitespaceEverywhere);
    row(settings::kEditorWordWrap, 0, true, 1);
    row(settings::kEditorLigatures, 1, false, 0);
    row(settings::kEditorCellGrid, 1, false, 0);
    row(settings::kEditorWrapIndent, int(WrapIndentMode::None), "same", int(WrapIndentMode::Same));
    row(settings::kFileIndexCache, 1, false, 0);
    row(settings::kFileWatchExternalChanges, 1, false, 0);
    // The stored 3 lies within the accepted widths, so it comes back unchanged; the limits are
    // tried in the conversion table.
    row(settings::kEditorCaretWidth, 2, 3, 3);
    row(settings::kIndentAutoDetect, 1, false, 0);
    row(settings::kIndentType, int(IndentStyle::TabBehavior::Spaces), "tabs", int(IndentStyle::TabBehavior::Tabs));
    row(settings::kIndentWidth, 4, 8, 8);
    row(settings::kFileEncoding, int(TextEncoding::Utf8), "cp866", int(TextEncoding::Cp866));
  }
  void eachAccessorReadsItsKey() {
    QFETCH(QString, key);
    QFETCH(int, unset);
    QFETCH(QVariant, stored);
    QFETCH(int, reading);
    // This must come before the store. In the caret width row, 2 is read first, 3 is stored and 3
    // is expected; an accessor reading some other key would still give 2.
    QCOMPARE(reading_of(key), unset);
    store.setValue(key, stored);
    QCOMPARE(reading_of(key), reading);
  }

  void storedTextsAndNumbersAreConverted_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("reading");
    const QString whitespace = settings::kEditorWhitespace;
    QTest::newRow("whitespace none") << whitespace << QVariant("none") << EditorSettings::kWhitespaceHidden;
    QTest::newRow("whitespace all") << whitespace << QVariant("all") << EditorSettings::kWhitespaceEverywhere;
    // The texts are matched in exact case: "All" is not "all" and gives the same reading as an
    // unset key, as does an empty text.
    QTest::newRow("whitespace All") << whitespace << QVariant("All") << EditorSettings::kWhitespaceInSelection;
    QTest::newRow("whitespace empty") << whitespace << QVariant("") << EditorSettings::kWhitespaceInSelection;
    QTest::newRow("whitespace selection") << whitespace << QVariant("selection")
                                          << EditorSettings::kWhitespaceInSelection;
    const QString wrap = settings::kEditorWrapIndent;
    QTest::newRow("wrapIndent same") << wrap << QVariant("same") << int(WrapIndentMode::Same);
    QTest::newRow("wrapIndent deep") << wrap << QVariant("deep") << int(WrapIndentMode::Deep);
    QTest::newRow("wrapIndent Deep") << wrap << QVariant("Deep") << int(WrapIndentMode::None);
    const QString caret = settings::kEditorCaretWidth;
    // Widths are held within 1 to 4: 0 and -3 become 1, and 9 becomes 4. A text that is no number
    // also ends at 1, not at the 2 of an unset key.
    QTest::newRow("caretWidth 0") << caret << QVariant(0) << 1;
    QTest::newRow("caretWidth -3") << caret << QVariant(-3) << 1;
    QTest::newRow("caretWidth x") << caret << QVariant("x") << 1;
    QTest::newRow("caretWidth 9") << caret << QVariant(9) << 4;
    QTest::newRow("caretWidth 3") << caret << QVariant(3) << 3;
    const QString width = settings::kIndentWidth;
    // Unlike the caret width, an indent width below 1 is not raised to 1 but replaced by the
    // default 4, while 12 passes unchanged.
    QTest::newRow("indentWidth 0") << width << QVariant(0) << 4;
    QTest::newRow("indentWidth -1") << width << QVariant(-1) << 4;
    QTest::newRow("indentWidth 12") << width << QVariant(12) << 12;
    const QString type = settings::kIndentType;
    QTest::newRow("indentType tabs") << type << QVariant("tabs") << int(IndentStyle::TabBehavior::Tabs);
    QTest::newRow("indentType Tabs") << type << QVariant("Tabs") << int(IndentStyle::TabBehavior::Spaces);
  }
  void storedTextsAndNumbersAreConverted() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, reading);
    store.setValue(key, stored);
    QCOMPARE(reading_of(key), reading);
  }

  void newDocumentEncodingWarnsOfUnknownTexts_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("warning");
    QTest::newRow("id") << "windows-1251" << int(TextEncoding::Windows1251) << "";
    // A label that differs from the encoding's present id is still understood, and without a
    // warning.
    QTest::newRow("older label") << "Latin-1" << int(TextEncoding::Windows1252) << "";
    QTest::newRow("unknown") << "koi8-r" << int(TextEncoding::Utf8)
                             << "settings: unknown settings/file/encoding value \"koi8-r\" - using utf-8";
  }
  void newDocumentEncodingWarnsOfUnknownTexts() {
    QFETCH(QString, stored);
    QFETCH(int, encoding);
    QFETCH(QString, warning);
    store.setValue(settings::kFileEncoding, stored);
    // Started after the store, so that only warnings raised by reading are collected.
    WarningLog log;
    QCOMPARE(int(EditorSettings::instance().newDocumentEncoding()), encoding);
    // The second reading shows that the warning is repeated on every read, hence the two equal
    // lines expected below.
    QCOMPARE(int(EditorSettings::instance().newDocumentEncoding()), encoding);
    const QStringList expected = warning.isEmpty() ? QStringList() : QStringList{warning, warning};
    QCOMPARE(WarningLog::lines(), expected);
    // Falling back to UTF-8 affects the reading only; the unknown text stays in the settings as it
    // was.
    QCOMPARE(store.value(settings::kFileEncoding).toString(), stored);
  }

  void changedFollowsOnlyDisplayAndIndentKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("emitted");
    const auto row = [](QLatin1StringView key, QVariant value, int emitted) {
      QTest::newRow(key.data()) << QString(key) << value << emitted;
    };
    row(settings::kEditorLineNumbers, false, 1);
    row(settings::kEditorCurrentLine, false, 1);
    row(settings::kEditorFoldMarkers, false, 1);
    row(settings::kEditorWordWrap, true, 1);
    row(settings::kEditorCellGrid, false, 1);
    row(settings::kEditorLigatures, false, 1);
    row(settings::kEditorEolMarkers, true, 1);
    row(settings::kEditorWhitespace, "all", 1);
    row(settings::kEditorWrapIndent, "deep", 1);
    row(settings::kEditorCaretWidth, 3, 1);
    row(settings::kIndentType, "tabs", 1);
    row(settings::kIndentWidth, 2, 1);
    row(settings::kIndentAutoDetect, false, 1);
    // From here on the keys have accessors or meanings of their own but raise no signal, the last
    // one even though it is an indent key.
    row(settings::kFileIndexCache, false, 0);
    row(settings::kFileWatchExternalChanges, false, 0);
    row(settings::kFileEncoding, "cp866", 0);
    row(settings::kIndentAutoIndent, false, 0);
  }
  void changedFollowsOnlyDisplayAndIndentKeys() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, emitted);
    // The spy counts only from its creation, so it has to exist before the value is stored.
    QSignalSpy spy(&EditorSettings::instance(), &EditorSettings::changed);
    store.setValue(key, value);
    QCOMPARE(spy.count(), emitted);
    // Storing an equal value again is no change: a display key stays at 1 signal and does not
    // reach 2.
    store.setValue(key, value);
    QCOMPARE(spy.count(), emitted);
  }
};

KIV_APP_TEST_MAIN(EditorSettingsTest)
#include "EditorSettingsTest.moc"
