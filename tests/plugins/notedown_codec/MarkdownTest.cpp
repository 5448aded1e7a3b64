// The notedown_codec plug-in as the host sees it: its record, its two byte
// copies, and the host's read and save paths through it.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <string>

#include "PluginLibrary.h"
#include "QtTestMain.h"
#include "RecordChecks.h"
#include "RichPluginHarness.h"
#include "TextCopyChecks.h"
#include "app/plugins/SaveDocument.h"
#include "editor/encoding/Decoding.h"
#include "editor/plugins/PluginRead.h"
#include "editor/text/FrozenText.h"

namespace {

const QString kPlugin = QStringLiteral(KIV_PLUGIN_DIR "/notedown_codec.so");
// Used twice: as the id the record must carry and as the key that switches the plug-in off in the
// save test.
constexpr char kId[] = "com.editor.format.md";

// A mark, CR LF line ends and text beyond ASCII: what a copy must keep.
const QByteArray kMarkedCrlf = "\xEF\xBB\xBF# Title\r\n\r\n- \xD0\xB6 item\r\n*end*";

using plugin_test::CopyEntry;

}  // namespace

// The tests go from the inside out: first the record, then direct calls of the two copy functions,
// then the host's own reading and saving of files through a manager that has the plug-in loaded.
class MarkdownTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void recordIsTheMarkdownFormat() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    const EditorPluginInfo* info = plugin.info();
    QVERIFY(info);
    // Each extension must lead to the same record for reading and for writing; "MD" also shows
    // that the lookup ignores case.
    for (const char* extension : {"MD", "markdown", "mdown"}) {
      QCOMPARE(plugin.manager().find_format_reader(extension)->info, info);
      QCOMPARE(plugin.manager().find_format_writer(extension)->info, info);
    }
    QCOMPARE(info->api_version, 19u);
    QCOMPARE(info->id, kId);
    QCOMPARE(info->name, "Markdown");
    QCOMPARE(info->version, "1.1.0");
    QCOMPARE(info->author, "editor");
    QCOMPARE(info->description, "Markdown reader/writer.");
    QCOMPARE(info->capabilities, 0x3u);
    QCOMPARE(info->supported_extensions[0], "md");
    QCOMPARE(info->supported_extensions[1], "markdown");
    QCOMPARE(info->supported_extensions[2], "mdown");
    // The null after the third name ends the list, so a further extension needs this check moved
    // along with it.
    QVERIFY(!info->supported_extensions[3]);
    QVERIFY(info->read && info->write);

    // With the fields above cleared, every byte of the record is zero.
    EditorPluginInfo rest;
    // memcpy takes the padding bytes along, which plain assignment need not do, and all_zero looks
    // at every byte.
    std::memcpy(&rest, info, sizeof rest);
    rest.api_version = 0;
    rest.id = rest.name = rest.version = rest.author = rest.description = nullptr;
    rest.capabilities = 0;
    rest.supported_extensions = nullptr;
    rest.read = nullptr;
    rest.write = nullptr;
    QVERIFY(plugin_test::all_zero(rest));

    // The registration function must be the one symbol the library defines for others; a helper
    // that is exported by mistake fails here.
    QCOMPARE(plugin_test::defined_dynamic_symbols(kPlugin), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
    const QString libraries = plugin_test::linked_libraries(kPlugin);
    // Without this, a listing that came back empty would pass the libQt check below.
    QVERIFY(!libraries.isEmpty());
    QVERIFY2(!libraries.contains("libQt"), qPrintable(libraries));
  }

  void bothEntriesCopyTheBytes_data() {
    QTest::addColumn<CopyEntry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [name, entry] : {std::pair{"read", CopyEntry::Read}, std::pair{"write", CopyEntry::Write}}) {
      QTest::addRow("%s: a mark and CR LF", name) << entry << kMarkedCrlf;
      // The length is given because QByteArray would otherwise end the text at the NUL and keep
      // only "a".
      QTest::addRow("%s: a NUL inside", name) << entry << QByteArray("a\0b", 3);
      QTest::addRow("%s: empty", name) << entry << QByteArray("");
    }
  }

  void bothEntriesCopyTheBytes() {
    QFETCH(CopyEntry, entry);
    QFETCH(QByteArray, bytes);
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    plugin_test::check_byte_copy(plugin.info(), entry, bytes);
  }

  // The text is null in every row; what varies is the output pointer and the length claimed for
  // the text.
  void refusesWhatItCannotCopy_data() {
    QTest::addColumn<CopyEntry>("entry");
    QTest::addColumn<bool>("null_out");
    QTest::addColumn<std::size_t>("length");  // of a null text
    QTest::addColumn<int>("status");
    for (const auto& [name, entry] : {std::pair{"read", CopyEntry::Read}, std::pair{"write", CopyEntry::Write}}) {
      QTest::addRow("%s: no output", name) << entry << true << std::size_t(0) << EDITOR_ERR_INVALID;
      QTest::addRow("%s: no text but a length", name) << entry << false << std::size_t(5) << EDITOR_ERR_INVALID;
      // Null with length 0 counts as an empty text and is copied, while null with length 5 is an
      // error.
      QTest::addRow("%s: no text and no length", name) << entry << false << std::size_t(0) << EDITOR_OK;
    }
  }

  void refusesWhatItCannotCopy() {
    QFETCH(CopyEntry, entry);
    QFETCH(bool, null_out);
    QFETCH(std::size_t, length);
    QFETCH(int, status);
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    EditorBuffer out;
    QCOMPARE(plugin_test::call_copy_entry(plugin.info(), entry, nullptr, length, null_out ? nullptr : &out), status);
    // With no output passed, the status is all there is to check.
    if (null_out) return;
    if (status != EDITOR_OK) {
      // A refused call must leave a buffer with no pointer in it, so the caller has nothing to
      // free.
      QVERIFY(plugin_test::all_zero(out));
      return;
    }
    // An empty copy still has memory behind it: the data pointer is not null, the size is 0 and
    // the capacity is 1.
    QVERIFY(out.data);
    QCOMPARE(out.size, 0u);
    QCOMPARE(out.capacity, 1u);
    // The memory goes back through the function the plug-in put into the buffer, since the plug-in
    // made the allocation.
    out.free(&out);
  }

  // The host decodes the file itself; the plug-in changes nothing, so the
  // text is the decoded file, line ends included.
  void readingAFileGivesItsDecodedText() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.md");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kMarkedCrlf) == kMarkedCrlf.size());
    file.close();

    const auto outcome = editor::read_via_plugin(*plugin.manager().find_format_reader("MD"), path.toStdString(), {});
    // The outcome holds one of several types; get_if gives null when it is not a read result, so a
    // failed read stops the test here.
    const auto* read = std::get_if<editor::PluginReadResult>(&outcome);
    QVERIFY(read);
    // The same bytes are decoded without naming an encoding, which gives the text and the encoding
    // the read has to match.
    const auto decoded = editor::encoding::decode_text(kMarkedCrlf.toStdString(), std::nullopt);
    QVERIFY(decoded);
    QCOMPARE(read->text, decoded->text);
    QCOMPARE(read->encoding, decoded->encoding);
    // Comparing the two texts would not notice if both had lost their CRs in the same way, so the
    // line ends are looked for directly.
    QVERIFY(read->text.find("\r\n") != std::string::npos);
  }

  void savingIsTheSameWithThePluginOnAndOff() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    editor::PluginManager& manager = plugin.manager();
    // The text in memory has bare LF line ends and no mark; both are added on saving, as the
    // source below asks for them.
    const editor::FrozenText table = editor::PieceTable(std::string("# Title\n\n- \xD0\xB6 item\n")).freeze();
    // The source only points to the frozen text, so the table has to outlive both saves.
    const kiv_app::SaveSource source{kiv_app::SourceKind::Plain, &table, editor::EolKind::Crlf, nullptr,
                                     editor::encoding::TextEncoding::Utf8Bom, false};
    QTemporaryDir dir;
    // Each save gets its own folder, so the second cannot read back the file of the first. A
    // failed save or open gives a marker text that matches no expected bytes.
    const auto saved = [&](const char* folder) {
      QDir(dir.path()).mkdir(folder);
      const QString path = dir.filePath(QString::fromLatin1(folder) + "/notes.markdown");
      QFile file(path);
      return kiv_app::save_document(path.toStdString(), source, manager) && file.open(QIODevice::ReadOnly)
                 ? file.readAll()
                 : QByteArray("<not saved>");
    };

    // The writer must be there before the first save and gone before the second; otherwise both
    // saves could take the same path and their equality would say nothing.
    QVERIFY(manager.find_format_writer("markdown"));
    const QByteArray on = saved("on");
    manager.set_enabled(kId, false);
    QVERIFY(!manager.find_format_writer("markdown"));
    const QByteArray off = saved("off");
    // Checked against fixed bytes, because two failed saves would also equal each other. The 19
    // bytes in memory become 25: three for the mark and one CR for each of the three line ends.
    QCOMPARE(on, QByteArray("\xEF\xBB\xBF# Title\r\n\r\n- \xD0\xB6 item\r\n"));
    QCOMPARE(off, on);
  }
};

// Nothing here draws, so a QCoreApplication is enough. The moc file has to be included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
KIV_QT_TEST_MAIN(QCoreApplication, MarkdownTest)
#include "MarkdownTest.moc"
