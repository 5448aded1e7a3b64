/*
 * Saves documents over an existing file and compares the bytes on disk with what the chosen writer
 * and encoding should give. Each row names a file, whose extension selects a plug-in writer or
 * none, and a source, which is a frozen piece table, a QTextDocument or a mapped file cut short. A
 * failed save must leave the old contents in place, and no row may leave a temporary file. The
 * fixture plug-ins are loaded once, while their event log is made anew for each run.
 */
#include "AppTest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextDocument>

#include <filesystem>
#include <memory>
#include <optional>

#include "PluginFixtures.h"
#include "app/plugins/SaveDocument.h"
#include "editor/document/Document.h"
#include "editor/encoding/Encoder.h"

using editor::EolKind;
using editor::encoding::TextEncoding;
using kiv_app::SaveSource;
using kiv_app::SourceKind;

namespace {

// Chooses how the test fills the SaveSource; rows with the same text can then differ only in where
// it is held.
enum class Source {
  Table,             // a piece table holding the text
  RichText,          // a QTextDocument holding the text as plain text
  TruncatedMapping,  // an 8 MiB file mapped by a document, then cut to 1 MiB
};

constexpr std::uint64_t kMiB = 1'048'576;
const QByteArray kOldContents("the file as it was");

// What the rich fixture writes for a document holding `text`.
QByteArray rich_output(const char* format, const QByteArray& text) {
  // Goes through a QTextDocument because the rich writer is handed HTML, and Qt's HTML for a plain
  // text is more than the text itself.
  QTextDocument document;
  document.setPlainText(QString::fromUtf8(text));
  return "format=" + QByteArray(format) + "\n" + document.toHtml().toUtf8();
}

QByteArray utf16le(const QString& text) {
  // The byte order mark comes first, then each UTF-16 unit with its low byte in front: Ж, U+0416,
  // becomes 16 04. Line ends are not converted, so callers pass them as they should appear in the
  // file.
  QByteArray bytes("\xFF\xFE");
  for (QChar c : text) bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
  return bytes;
}

QByteArray encoded_at_once(const QByteArray& text, TextEncoding encoding) {
  editor::encoding::Encoder encoder(encoding);
  std::string out;
  // One feed holds the whole text, which makes this the reference for a save that encodes in
  // slices. finish is needed too, since it can still add output or fail.
  if (!encoder.feed(text.toStdString(), out) || !encoder.finish(out)) return "<unmappable>";
  return QByteArray::fromStdString(out);
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// QFETCH and addColumn need these types known to Qt's meta-type system, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(EolKind)

class SaveDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(plugins_.load()); }
  // Runs before every data row too, so the calls counted at the end of a row belong to that row
  // alone.
  void init() { events_ = std::make_unique<PluginEvents>(); }
  void cleanup() { events_.reset(); }

  void savesThroughTheWriterOfTheExtension_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<EolKind>("eol");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<std::optional<QByteArray>>("expected");  // nothing: the save fails

    const auto row = [](const char* name, const char* file, Source source, const QByteArray& text,
                        TextEncoding encoding, EolKind eol, bool raw, std::optional<QByteArray> expected) {
      QTest::newRow(name) << QString::fromLatin1(file) << source << text << encoding << eol << raw << expected;
    };
    const auto U8 = TextEncoding::Utf8;
    const auto Lf = EolKind::Lf;

    row("upper-case extension finds the txt writer", "NOTE.TXT", Source::Table, "abc\nd", U8, Lf, false, "ABC\nD");
    // The text stays in lower case, which shows that the txt writer, which turns letters into
    // capitals, was not used.
    row("a leading dot starts no extension", ".txt", Source::Table, "abc", U8, Lf, false, "abc");
    row("format writer goes before rich writer", "x.both", Source::Table, "abc", U8, Lf, false, "ABC");
    // The requested byte order mark must not appear, since the rich writer's output goes to the
    // file as it is.
    row("rich writer for rich text, no mark", "x.both", Source::RichText, "abc", TextEncoding::Utf8Bom, Lf, false,
        rich_output("both", "abc"));
    row("plain text to a rich writer, not encoded", "x.rich", Source::Table, "one\ntwo", TextEncoding::Utf16Le,
        EolKind::Crlf, false, rich_output("rich", "one\ntwo"));
    row("empty in utf-16le", "empty.log", Source::Table, "", TextEncoding::Utf16Le, Lf, false, "\xFF\xFE");
    row("empty in utf-8 with bom", "empty.log", Source::Table, "", TextEncoding::Utf8Bom, Lf, false, "\xEF\xBB\xBF");
    row("empty in utf-8", "empty.log", Source::Table, "", U8, Lf, false, "");
    row("rich text without plug-in, no mark", "notes.log", Source::RichText, "one\ntwo", TextEncoding::Utf8Bom,
        EolKind::Crlf, false, "one\ntwo");
    // For raw bytes both the encoding and the line ending are ignored; the mixed line ends and the
    // lone FF, which is not valid UTF-8, have to survive.
    row("raw bytes byte for byte", "raw.log", Source::Table, "a\nb\r\nc\xFF", TextEncoding::Utf16Le, EolKind::Crlf,
        true, "a\nb\r\nc\xFF");
    // The literal is in two parts because a hex escape takes in as many hex digits as follow, and
    // the "a" would be read as part of it.
    row("line endings applied", "crlf.log", Source::Table, "a\nb\n", TextEncoding::Utf8Bom, EolKind::Crlf, false,
        "\xEF\xBB\xBF" "a\r\nb\r\n");
    row("plug-in output is encoded", "x.txt", Source::Table, "hi \xD0\x96\n", TextEncoding::Utf16Le, EolKind::Crlf,
        false, utf16le(QStringLiteral("HI Ж\r\n")));
    row("plug-in's empty output is an empty file", "x.txt", Source::Table, "", U8, Lf, false, "");
    // A cut at 1 MiB parts the letter's two bytes, so the encoder has to carry the first over to
    // the next slice. The result is exactly 1 MiB long, as Windows-1251 needs one byte for Ж.
    const QByteArray across_cut = QByteArray(kMiB - 1, 'a') + "\xD0\x96";  // Ж on bytes 1 MiB - 1 and 1 MiB
    row("letter across the slice cut", "big.log", Source::Table, across_cut, TextEncoding::Windows1251, Lf, false,
        encoded_at_once(across_cut, TextEncoding::Windows1251));

    // The character that cannot be encoded lies beyond the first MiB, so the failure comes after
    // earlier text has already been encoded, and the target must still be untouched.
    row("unmappable in the last slice", "big.log", Source::Table, QByteArray(kMiB + 10, 'a') + "\xF0\x9F\x98\x80",
        TextEncoding::Windows1251, Lf, false, std::nullopt);
    row("plug-in fails", "x.txt", Source::Table, "fail here", U8, Lf, false, std::nullopt);
    row("plug-in returns no data", "x.txt", Source::Table, "null", U8, Lf, false, std::nullopt);
    row("rich plug-in fails", "x.rich", Source::Table, "fail here", U8, Lf, false, std::nullopt);
    row("mapped file cut, written as held", "copy.log", Source::TruncatedMapping, "", U8, Lf, false, std::nullopt);
    row("mapped file cut, read by a plug-in", "copy.txt", Source::TruncatedMapping, "", U8, Lf, false, std::nullopt);
  }

  void savesThroughTheWriterOfTheExtension() {
    QFETCH(QString, file);
    QFETCH(Source, source);
    QFETCH(QByteArray, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(EolKind, eol);
    QFETCH(bool, raw);
    QFETCH(std::optional<QByteArray>, expected);

    QTemporaryDir dir;
    const QString target = dir.filePath(file);
    QFile old(target);
    // The target exists beforehand so that a failed save can be told from one that emptied or
    // removed the file.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kOldContents) == kOldContents.size());
    old.close();

    SaveSource save{SourceKind::Plain, nullptr, eol, nullptr, encoding, raw};
    // The piece table is a temporary that is gone after this statement; the frozen text is used
    // without it.
    const editor::FrozenText table = editor::PieceTable(text.toStdString()).freeze();
    // These stand outside the switch because `save` keeps pointers to them until the save is done.
    editor::FrozenText mapped_text;
    QTextDocument rich_text;
    editor::Document mapped;
    switch (source) {
      case Source::Table:
        save.text = &table;
        break;
      case Source::RichText:
        rich_text.setPlainText(QString::fromUtf8(text));
        save.kind = SourceKind::QDoc;
        save.document = &rich_text;
        break;
      case Source::TruncatedMapping: {
        const QString original = dir.filePath("source.log");
        QFile file_to_map(original);
        QVERIFY(file_to_map.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(63, 'x') + '\n';
        for (std::uint64_t written = 0; written < 8 * kMiB; written += line.size()) file_to_map.write(line);
        file_to_map.close();
        QVERIFY(mapped.load(original.toStdString()));
        // Without a mapping the cut below would change nothing that the document holds, and the
        // row would prove nothing.
        QVERIFY(mapped.table().has_mapping());
        // The order matters: the file is mapped at full length and shortened afterwards, so the
        // frozen text still describes 8 MiB of which only the first remains on disk.
        std::filesystem::resize_file(original.toStdString(), kMiB);
        mapped_text = mapped.table().freeze();
        save.text = &mapped_text;
        // The settings found on loading replace the row's own, so the encoding, line ending and
        // raw columns have no effect for this source.
        save.eol = mapped.eol();
        save.encoding = mapped.encoding();
        save.raw_bytes = mapped.raw_bytes();
        break;
      }
    }

    const bool saved = kiv_app::save_document(target.toStdString(), save, plugins_.manager);
    QCOMPARE(saved, expected.has_value());
    QCOMPARE(read_file(target), expected.value_or(kOldContents));

    // Hidden files are listed as well, both for the row whose target is ".txt" and to catch a
    // temporary file with a leading dot.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("source.log");
    QCOMPARE(left, QStringList{file});  // no temporary file stays behind
    const QStringList calls = events_->names();
    // Each writer call needs its matching free, also when it failed or gave no data. Rows that use
    // no plug-in compare zero with zero.
    QCOMPARE(calls.count("free"), calls.count("write") + calls.count("rich_write"));
  }

  void richSaveWaitsForAWorkerHoldingThePlugin() {
    QTemporaryDir dir;
    QTextDocument document;
    document.setPlainText("after the worker");
    const SaveSource save{SourceKind::QDoc, nullptr, EolKind::Lf, &document, TextEncoding::Utf8, false};
    // Has to be made before the save, which then finds the plug-in's turn taken by another thread
    // and must wait for it.
    WorkerHoldingTurn worker(*plugins_.rich, *events_);
    QVERIFY(kiv_app::save_document(dir.filePath("book.rich").toStdString(), save, plugins_.manager));
    worker.join();
    QVERIFY2(worker.gui_waited(), "rich_write did not wait for the plug-in's turn");
    // No plug-in call may be logged while the worker has the turn; the write and its free come
    // only afterwards.
    QCOMPARE(worker.events_while_held(), QStringList());
    QCOMPARE(events_->names(), QStringList({"rich_write", "free"}));
  }

 private:
  FixturePlugins plugins_;
  std::unique_ptr<PluginEvents> events_;
};

KIV_APP_TEST_MAIN(SaveDocumentTest)
#include "SaveDocumentTest.moc"
