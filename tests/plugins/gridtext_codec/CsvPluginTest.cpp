// The gridtext_codec plug-in as the host sees it: its record, its two byte
// copies and its highlighter, all called through the record of the library
// a real plug-in manager loaded.
#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "QtTestMain.h"
#include "RecordChecks.h"
#include "RichPluginHarness.h"
#include "TextCopyChecks.h"

namespace {

// The manager loads the built library from this path, and the symbol and linkage checks read the
// same file.
const QString kPlugin = QStringLiteral(KIV_PLUGIN_DIR "/gridtext_codec.so");

using plugin_test::CopyEntry;

// A span as "class@offset+length", so that a mismatch prints readably.
using Spans = QStringList;

// Runs one whole highlighter life: create, tokenize, free the spans, destroy. The language is
// "csv" even for the tab-separated rows, so those rows show that the delimiter is taken from the
// text and not from the language name.
Spans spans_of(const EditorPluginInfo* info, const QByteArray& text) {
  EditorSyntaxState* state = info->syntax_create("csv");
  EditorTokenSpan* spans = nullptr;
  std::size_t count = 0;
  const int status = info->syntax_tokenize(state, text.constData(), std::size_t(text.size()), 0, nullptr, nullptr,
                                           &spans, &count);
  Spans described;
  // A failed call puts its status at the head of the list, so the comparison fails with the status
  // in view instead of passing where no spans were expected.
  if (status != EDITOR_OK) described << QStringLiteral("status %1").arg(status);
  for (std::size_t i = 0; i < count; ++i)
    described << QStringLiteral("%1@%2+%3").arg(spans[i].token_class).arg(spans[i].offset).arg(spans[i].length);
  // The spans are formatted into strings before this call, because the array belongs to the
  // plug-in and cannot be read once freed.
  info->syntax_free_spans(spans);
  info->syntax_destroy(state);
  return described;
}

// The spans `fields` names: each "class:text" is found from where the last
// one ended, so that repeated texts name their next place.
Spans expected(const QByteArray& text, const QStringList& fields) {
  Spans described;
  qsizetype from = 0;
  for (const QString& field : fields) {
    // Only the first colon parts class from text, so a field's text may itself hold colons.
    const qsizetype colon = field.indexOf(u':');
    const QByteArray part = field.mid(colon + 1).toUtf8();
    // The search moves forward only, so fields must stand in text order. For "a,b,c\n1,2,3\n" the
    // search after "c" starts at 5, so the next "9:," lands on the comma at 7 and gives "9@7+1",
    // and "4:2" then gives "4@8+1". A text that is not found shows as offset -1.
    const qsizetype at = text.indexOf(part, from);
    described << QStringLiteral("%1@%2+%3").arg(field.left(colon)).arg(at).arg(part.size());
    from = at + part.size();
  }
  return described;
}

}  // namespace

// Each test builds its own LoadedPlugin, so none depends on another having run first. The data
// functions only describe rows; the slots of the same name without "_data" run once for each row.
class CsvPluginTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void recordIsTheTableFormatAndHighlighter() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    const EditorPluginInfo* info = plugin.info();
    QVERIFY(info);
    // The lookups must return the very record the plug-in registered, hence the pointer
    // comparison. "CSV" in capitals shows that the lookup ignores case.
    QCOMPARE(plugin.manager().find_format_reader("CSV")->info, info);
    QCOMPARE(plugin.manager().find_format_writer("tsv")->info, info);
    QCOMPARE(plugin.manager().find_syntax_highlighter("tsv")->info, info);
    QCOMPARE(info->api_version, 19u);
    QCOMPARE(info->id, "com.editor.format.csv");
    QCOMPARE(info->name, "CSV / TSV");
    QCOMPARE(info->version, "1.0.0");
    QCOMPARE(info->author, "editor");
    QCOMPARE(info->description, "CSV and TSV reader/writer with row/column highlighting.");
    QCOMPARE(info->capabilities, 0x7u);
    // Both lists hold the same two names in the same order and end with a null pointer, which is
    // how a reader of the list finds its end.
    for (const char* const* list : {info->supported_extensions, info->syntax_languages}) {
      QCOMPARE(list[0], "csv");
      QCOMPARE(list[1], "tsv");
      QVERIFY(!list[2]);
    }
    // Equal contents are not enough here: the record must point to two separate arrays.
    QVERIFY(info->supported_extensions != info->syntax_languages);
    QVERIFY(info->read && info->write);
    QVERIFY(info->syntax_create && info->syntax_destroy && info->syntax_tokenize && info->syntax_free_spans);

    // Whatever is checked above is cleared in a copy, and the rest must be zero bytes. A field the
    // plug-in starts to fill must therefore get its own check and be cleared here, or all_zero
    // fails. memcpy carries over padding bytes too, which plain assignment need not do.
    EditorPluginInfo rest;
    std::memcpy(&rest, info, sizeof rest);
    rest.api_version = 0;
    rest.id = rest.name = rest.version = rest.author = rest.description = nullptr;
    rest.capabilities = 0;
    rest.supported_extensions = rest.syntax_languages = nullptr;
    rest.read = nullptr;
    rest.write = nullptr;
    rest.syntax_create = nullptr;
    rest.syntax_destroy = nullptr;
    rest.syntax_tokenize = nullptr;
    rest.syntax_free_spans = nullptr;
    QVERIFY(plugin_test::all_zero(rest));

    QCOMPARE(plugin_test::defined_dynamic_symbols(kPlugin), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
    const QString libraries = plugin_test::linked_libraries(kPlugin);
    // An empty listing would pass the libQt check below without proving anything, so it is ruled
    // out first.
    QVERIFY(!libraries.isEmpty());
    QVERIFY2(!libraries.contains("libQt"), qPrintable(libraries));
  }

  void bothEntriesCopyTheBytes_data() {
    QTest::addColumn<CopyEntry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [name, entry] : {std::pair{"read", CopyEntry::Read}, std::pair{"write", CopyEntry::Write}}) {
      // The length is spelled out because the text holds a NUL, where a plain literal would end:
      // 11 bytes up to the first line end, then "1,a", the NUL, "b" and CR LF make 18.
      QTest::addRow("%s: NUL, CR LF and Cyrillic", name)
          << entry << QByteArray("id,\xD0\xB8\xD0\xBC\xD1\x8F\r\n1,a\0b\r\n", 18);
      QTest::addRow("%s: empty", name) << entry << QByteArray("");
    }
  }

  void bothEntriesCopyTheBytes() {
    QFETCH(CopyEntry, entry);
    QFETCH(QByteArray, bytes);
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    plugin_test::check_byte_copy(plugin.info(), entry, bytes);
    // A failed check inside the helper returns only from the helper, so the test has to ask and
    // stop by itself.
    if (QTest::currentTestFailed()) return;
    EditorBuffer out{};
    QCOMPARE(plugin_test::call_copy_entry(plugin.info(), entry, "x", 1, nullptr), EDITOR_ERR_INVALID);
    // A null text with a length is refused, and the buffer must still be all zero afterwards,
    // leaving the caller nothing to release.
    QCOMPARE(plugin_test::call_copy_entry(plugin.info(), entry, nullptr, 3, &out), EDITOR_ERR_INVALID);
    QVERIFY(plugin_test::all_zero(out));
  }

  // Columns count from zero: below the header the second field is coloured with class 4, while the
  // first and third get no span. Header fields have class 15 and delimiters class 9 on every line.
  void highlighterColoursHeaderOddColumnsAndDelimiters_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("fields");  // "class:text" in text order
    QTest::newRow("header, odd column, commas")
        << QByteArray("a,b,c\n1,2,3\n") << QStringList{"15:a", "9:,", "15:b", "9:,", "15:c", "9:,", "4:2", "9:,"};
    // One tab against one comma: the comma wins, so "a\tb" is a single header field, "15@0+3",
    // followed by "9@3+1" and "15@4+1".
    QTest::newRow("tabs and commas tied: commas")
        << QByteArray("a\tb,c\n") << QStringList{"15:a\tb", "9:,", "15:c"};
    QTest::newRow("more tabs: tabs") << QByteArray("a\tb\tc,d\nx\ty\n")
                                     << QStringList{"15:a", "9:\t", "15:b", "9:\t", "15:c,d", "9:\t", "4:y"};
    // The comma between the quotes is not a delimiter. The field keeps its quotes in the span,
    // "4@4+5", and the next delimiter is at 9.
    QTest::newRow("a quoted comma on a data line")
        << QByteArray("h\nx,\"1,2\",y\n") << QStringList{"15:h", "9:,", "4:\"1,2\"", "9:,"};
    // The line feed at 6 lies inside quotes, so the quoted field runs on to the delimiter at 9 and
    // "c" at 10 is still column 1.
    QTest::newRow("a quoted line feed keeps the line")
        << QByteArray("h,i\n\"a\nb\",c\n") << QStringList{"15:h", "9:,", "15:i", "9:,", "4:c"};
    // Empty fields give no span of length zero; only the two delimiters appear.
    QTest::newRow("empty fields") << QByteArray(",,") << QStringList{"9:,", "9:,"};
    // Lines end at the LF alone, so the CR counts into the last field: "15@2+2" and "4@7+2".
    QTest::newRow("CR LF: the last field keeps its CR")
        << QByteArray("a,b\r\n1,2\r\n") << QStringList{"15:a", "9:,", "15:b\r", "9:,", "4:2\r"};
    // The unclosed field stands in an odd column but gets no span, while the delimiter before it
    // does.
    QTest::newRow("ending inside quotes") << QByteArray("a\n1,\"open") << QStringList{"15:a", "9:,"};
    // The header is chosen by place and not by content, so figures in the first line are coloured
    // as header fields too.
    QTest::newRow("the first line of a window is the header")
        << QByteArray("7,8\n9,10\n") << QStringList{"15:7", "9:,", "15:8", "9:,", "4:10"};
    // Only the first five lines decide: commas there, tabs later.
    QByteArray late_tabs;
    for (int i = 0; i < 5; ++i) late_tabs += "a,b\n";
    late_tabs += "c\td\te\tf\n";
    QStringList late_fields{"15:a", "9:,", "15:b"};
    // Lines two to five each add a comma and a coloured "b". The sixth line holds no comma, so it
    // is one field in column 0 and adds nothing.
    for (int i = 1; i < 5; ++i) late_fields << "9:," << "4:b";
    QTest::newRow("a sixth line with more tabs") << late_tabs << late_fields;
  }

  void highlighterColoursHeaderOddColumnsAndDelimiters() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, fields);
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    QCOMPARE(spans_of(plugin.info(), text), expected(text, fields));
  }

  void highlighterAnswersEmptyAndMissingArguments() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    const EditorPluginInfo* info = plugin.info();
    EditorSyntaxState* state = info->syntax_create(nullptr);
    QVERIFY(state);
    EditorTokenSpan marker{};
    // The pointer and the count start out as something other than null and zero, so the checks
    // after the first call prove that the tokenizer wrote both.
    EditorTokenSpan* spans = &marker;
    std::size_t count = 99;
    QCOMPARE(info->syntax_tokenize(state, "", 0, 0, nullptr, nullptr, &spans, &count), EDITOR_OK);
    QVERIFY(!spans);
    QCOMPARE(count, 0u);
    // A null text is refused even with length 0, unlike the empty but non-null text above.
    QCOMPARE(info->syntax_tokenize(state, nullptr, 0, 0, nullptr, nullptr, &spans, &count), EDITOR_ERR_INVALID);
    QCOMPARE(info->syntax_tokenize(state, "a", 1, 0, nullptr, nullptr, nullptr, &count), EDITOR_ERR_INVALID);
    QCOMPARE(info->syntax_tokenize(state, "a", 1, 0, nullptr, nullptr, &spans, nullptr), EDITOR_ERR_INVALID);
    // Null is accepted by both release functions; these calls pass by returning.
    info->syntax_free_spans(nullptr);
    info->syntax_destroy(state);
    info->syntax_destroy(nullptr);
  }
};

KIV_QT_TEST_MAIN(QCoreApplication, CsvPluginTest)
#include "CsvPluginTest.moc"
