// The richrun_codec plug-in as the host sees it: its record, and what its
// rich_read makes of RTF.
#include <QRandomGenerator>
#include <QSet>

#include "PluginLibrary.h"
#include "RecordChecks.h"
#include "RtfFixtures.h"

using rtf_test::LoadedCodec;
using rich_test::RichRead;
using rtf_test::body_of;
using rtf_test::html_of;

namespace {

// Opening tag the reader gives a paragraph without an alignment. The rows of kReadCases write it
// as a tag with a capital P, and readsRtfAsHtml_data puts this text in its place. QString::replace
// is case sensitive by default, so rows that spell a lower-case paragraph tag with an alignment of
// its own pass through as written. A change of the reader's paragraph style has to be made here
// and in those rows.
const QString kP = QStringLiteral("<p style=\"white-space:pre-wrap;\">");

// One RTF input and the HTML expected from it. The fields are C strings, so a row ends at its
// first NUL byte; input with a NUL has to be built as a sized QByteArray instead.
struct ReadCase {
  const char* name;
  // Reaches the reader byte for byte: 0xE9 in a row is one raw byte. The expected body is decoded
  // as UTF-8, which is why it spells the replacement character as the three bytes EF BF BD.
  const char* rtf;
  const char* body;  // the HTML inside <html><body>...</body></html>; kP stands for its opening tag
};

// Kept outside the test class: moc drops a class whose body holds a raw
// string with '#'.
const ReadCase kReadCases[] = {
    {"two paragraphs", R"({\rtf1 one\par two\par})", "<P>one</p><P>two</p>"},
    {"line breaks are no text", "{\\rtf1 on\r\ne\\par}", "<P>one</p>"},
    {"escaped line break ends a paragraph", "{\\rtf1 one\\\r\ntwo}", "<P>one</p><P>two</p>"},
    {"centred", R"({\rtf1\qc one\par})", "<p style=\"white-space:pre-wrap;text-align:center;\">one</p>"},
    {"justified", R"({\rtf1\qj j\par\outlinelevel0\qj h\par})",
     "<p align=\"justify\" style=\"white-space:pre-wrap;text-align:justify;\">j</p>"
     "<h1 align=\"justify\" style=\"text-align:justify\">h</h1>"},
    {"pard clears the alignment", R"({\rtf1\qr a\par\pard b\par})",
     "<p style=\"white-space:pre-wrap;text-align:right;\">a</p><P>b</p>"},
    {"outline level 0", R"({\rtf1\outlinelevel0 T\par})", "<h1>T</h1>"},
    {"outline level 5", R"({\rtf1\outlinelevel5 T\par})", "<h6>T</h6>"},
    {"outline level 6", R"({\rtf1\outlinelevel6 T\par})", "<P>T</p>"},
    {"outline level without a number", R"({\rtf1\outlinelevel T\par})", "<P>T</p>"},
    {"centred heading", R"({\rtf1\qc\outlinelevel1 T\par})", "<h2 style=\"text-align:center\">T</h2>"},
    {"positive indent quotes", R"({\rtf1\li720 q\par})", "<blockquote><P>q</p></blockquote>"},
    {"zero indent", R"({\rtf1\li0 q\par})", "<P>q</p>"},
    {"bullets, then numbers, then a paragraph",
     R"({\rtf1 \bullet\tab one\par \u8226?\tab  two\par 1.\tab three\par 12)\tab\~four\par plain\par})",
     "<ul><li>one</li><li>two</li></ul><ol><li>three</li><li>four</li></ol><P>plain</p>"},
    {"a number without a tab is text", R"({\rtf1 1.5 million\par 2. two\par})", "<P>1.5 million</p><P>2. two</p>"},
    {"fallback question mark", R"({\rtf1 caf\u233?\par})", "<P>café</p>"},
    {"fallback escape", R"({\rtf1 caf\u233\'e9\par})", "<P>café</p>"},
    {"two fallbacks", R"({\rtf1\uc2 caf\u233\'e9\'e9!\par})", "<P>café!</p>"},
    {"no fallback", R"({\rtf1\uc0 caf\u233 !\par})", "<P>café!</p>"},
    {"fallback stops at a group", R"({\rtf1\uc3 \u233?{\b x}\par})", "<P>é<b>x</b></p>"},
    {"ignorable destination dropped", R"({\rtf1 a{\*\x hidden}b\par})", "<P>ab</p>"},
    {"unknown group shown", R"({\rtf1 a{\x shown}b\par})", "<P>ashownb</p>"},
    {"hyperlink", R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x.org/?a&b"}{\fldrslt link}} after\par})",
     "<P><a href=\"http://x.org/?a&amp;b\">link</a> after</p>"},
    {"hyperlink as pandoc writes it",
     R"({\rtf1 {\field{\*\fldinst{HYPERLINK "http://x.org/"}}{\fldrslt{\ul
link
}}}\par})",
     "<P><a href=\"http://x.org/\"><u>link</u></a></p>"},
    {"page field", R"({\rtf1 Page {\field{\*\fldinst PAGE}{\fldrslt 3}}\par})", "<P>Page 3</p>"},
    {"picture inside an ignorable destination", R"({\rtf1 a{\*\shppict{\pict\pngblip 0102}}b\par})",
     "<P>a<img src=\"rtf:img_1\"/>b</p>"},
    {"tables and metadata are not text",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s1 Heading;}})"
     R"({\info{\title T}{\author A}}body\par})",
     "<P>body</p>"},
    {"no final par", R"({\rtf1 one\par two})", "<P>one</p><P>two</p>"},
    {"no text", R"({\rtf1\ansi})", ""},
    {"code page 1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\par})", "<P>Пр</p>"},
    {"unknown code page", R"({\rtf1\ansi\ansicpg77777 \'e9\par})", "<P>é</p>"},
    {"runs are Latin-1", "{\\rtf1 caf\xe9\\par}", "<P>café</p>"},
    {"percent signs stay", R"({\rtf1\qc %1 %2\outlinelevel0\par})", "<h1 style=\"text-align:center\">%1 %2</h1>"},
    {"markup characters", R"({\rtf1 a<b>&\{\}\\\par})", "<P>a&lt;b&gt;&amp;{}\\</p>"},
    {"wrapping order", R"({\rtf1\b\i\ul\strike x\par})", "<P><b><i><u><s>x</s></u></i></b></p>"},
    {"formatting ends with its group", R"({\rtf1{\b a\i0 }b{\ul c\ulnone d}\par})", "<P><b>a</b>b<u>c</u>d</p>"},
    {"zero parameter turns off", R"({\rtf1\b b\b0 n\par})", "<P><b>b</b>n</p>"},
    {"plain", R"({\rtf1\b\i x\plain y\par})", "<P><b><i>x</i></b>y</p>"},
    {"escaped runs wrap alone", R"({\rtf1\b it\'92s\par})", "<P><b>it</b><b>’</b><b>s</b></p>"},
    {"line, tab, no-break space and bullet", R"({\rtf1 a\line b\tab c\~d\bullet\par})",
     "<P>a<br/>b&#9;c\u00a0d•</p>"},
    {"bold astral character", R"({\rtf1\b \u-10179?\u-8704?\par})", "<P><b>😀</b></p>"},
    {"astral character above 32767", R"({\rtf1 \u55357?\u56832?\par})", "<P>😀</p>"},
    {"lone high surrogate", R"({\rtf1 \u-10179?x\par})", "<P>\xef\xbf\xbdx</p>"},
    {"lone low surrogate", R"({\rtf1 x\u-8704?\par})", "<P>x\xef\xbf\xbd</p>"},
    {"high surrogate at the end", R"({\rtf1 x\u-10179?})", "<P>x\xef\xbf\xbd</p>"},
    {"binary data outside a picture", R"({\rtf1 a\bin4 {\}}b\par})", "<P>ab</p>"},
    {"binary count past the end", R"({\rtf1 a\bin99 {})", "<P>a</p>"},
    {"long parameter", R"({\rtf1\uc12345678901234567890 \u233?x\par})", "<P>é</p>"},
    {"trailing backslash", "{\\rtf1 a\\", "<P>a</p>"},
    {"cut escape", R"({\rtf1 a\'4)", "<P>a4</p>"},
    {"unbalanced braces", R"({\rtf1 a}}}b{{\par)", "<P>ab</p>"},
};

// A row that checks the text of the document and none of its HTML. It goes through a
// QTextDocument, so table cells show as text parted by a tab and table rows as lines of their own.
struct TextCase {
  const char* name;
  const char* rtf;
  // Compared with toRawText once its paragraph separators are line feeds. Special spaces and
  // hyphens therefore have to stand here as their own code points; an ordinary space in place of
  // U+00A0 fails the row.
  const char* text;  // the document's plain text, as LibreOffice shows the file
};

// What Word and LibreOffice write beyond our own writer's RTF.
const TextCase kTextCases[] = {
    {"Cyrillic font",
     R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman\fcharset0 Times;}{\f1\fswiss\fcharset204 Arial;}})"
     R"(\f1 \'cf\'f0\'e8\'e2\'e5\'f2\par})",
     "Привет"},
    {"each font its own code page",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Times;}{\f1\fcharset238 Arial;}{\f2\fcharset161 Arial;})"
     R"({\f3\fcharset162 Arial;}{\f4\fcharset1 Arial;}}\f0 \'e9 {\f1 \'a3\'f3d\'9f} {\f2 \'e1\'e2\'e3} )"
     R"({\f3 \'f0\'fd\'fe} {\f4 \'e9}\par})",
     "é Łódź αβγ ğış й"},
    {"the default font and plain",
     R"({\rtf1\ansi\deff1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\'e0{\f0 \'e0\plain \'e0}\par})", "аàа"},
    {"a font's code page", R"({\rtf1\ansi{\fonttbl{\f0\cpg1253 A;}}\f0 \'e1\par})", "α"},
    {"a double-byte font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0\par})", "あ"},
    {"named symbols",
     R"({\rtf1\ansi a\emdash b\endash c \ldblquote q\rdblquote  \lquote s\rquote  \bullet  x\~y well\_known )"
     R"(soft\-hyphen\par})",
     "a\u2014b\u2013c \u201cq\u201d \u2018s\u2019 \u2022 x\u00a0y well\u2011known soft\u00adhyphen"},
    {"Word's table",
     R"({\rtf1\ansi\trowd\cellx1000\cellx2000\pard\intbl Alpha\cell Beta\cell\row)"
     R"(\trowd\cellx1000\cellx2000\pard\intbl 1.\cell 2\cell\row\pard After.\par})",
     "Alpha\tBeta\n1.\t2\nAfter."},
};

// Takes the generator by reference and moves it on with each byte, so the content depends on what
// was drawn before. bounded(256) leaves out its upper end, which gives the full range 0 to 255,
// NUL included.
QByteArray random_bytes(QRandomGenerator& random, int count) {
  QByteArray bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random.bounded(256));
  return bytes;
}

// Random RTF-like input: braces, escapes and words of the scanner in random
// order, so that states combine as they never do in a real file.
QByteArray random_rtf(QRandomGenerator& random, int count) {
  static const char* const kTokens[] = {"{",
                                        "}",
                                        "\\*",
                                        "\\pict",
                                        "\\pngblip",
                                        "\\fldinst",
                                        "\\fldrslt",
                                        "HYPERLINK \"x\"",
                                        "\\bin3 ",
                                        "\\par",
                                        "\\pard",
                                        "\\u-10179",
                                        "\\u233",
                                        "\\uc3",
                                        "\\'e9",
                                        "\\'",
                                        "\\b",
                                        "\\li720",
                                        "\\qc",
                                        "\\outlinelevel0",
                                        "\\ansicpg932",
                                        "\\'82\\'a0",
                                        "1.\\tab ",
                                        "\\bullet",
                                        "\\fonttbl",
                                        "ab",
                                        " ",
                                        "\\",
                                        "0a1B",
                                        "\\line",
                                        "\\~",
                                        "\\\n",
                                        "\\f1",
                                        "\\fcharset204",
                                        "\\cpg932",
                                        "\\deff1",
                                        "\\cell",
                                        "\\row",
                                        "\\shppict",
                                        "\\nonshppict",
                                        "\\emdash",
                                        "\\_"};
  // The header makes the reader accept the input. No closing brace is added, so groups may be left
  // open at the end or closed too often on the way.
  QByteArray bytes = "{\\rtf1";
  // The cast picks the int overload of bounded, whose upper end is left out, so the index stays
  // inside the table however many words are added to it.
  for (int i = 0; i < count; ++i) bytes += kTokens[random.bounded(int(std::size(kTokens)))];
  return bytes;
}

}  // namespace

// Tests reading through the plug-in's own record. Each slot loads the codec for itself, so no
// state passes from one test or data row to the next. QtTest fills the columns from a slot whose
// name ends in _data and then runs the slot of the same name once per row.
class RtfReadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Compares the named fields through a helper, which leaves the remainder in rest, and then asks
  // that this remainder be zero. A field newly set in the record thus fails the test until it is
  // named here.
  void recordIsTheRtfCodecAndNothingElse() {
    LoadedCodec codec;
    const EditorPluginInfo* info = codec.info();
    QVERIFY(info);
    // Compares addresses: the manager has to hand out the plug-in's own record, not a copy, and
    // has to find it in either case of the extension.
    QCOMPARE(codec.manager().find_rich_reader("rtf")->info, info);
    QCOMPARE(codec.manager().find_rich_reader("RTF")->info, info);
    QVERIFY(info->recovery_diff);
    QVERIFY(info->recovery_apply);

    // With the fields named here cleared, every byte of the record is zero: no
    // plain read or write, no lifecycle entries.
    EditorPluginInfo rest;
    plugin_test::compare_rich_codec_record(
        *info, {"com.editor.format.rtf", "RTF", "Rich Text Format reader/writer", 0x2180u, "rtf", 0u, 1u, "rtf"}, rest);
    // A QCOMPARE that fails inside the helper returns from the helper alone. Without this question
    // the test would run on with a rest that may not be filled.
    if (QTest::currentTestFailed()) return;
    // These two entries were found set above, so they are taken out by hand before the zero check,
    // which they would fail.
    rest.recovery_diff = nullptr;
    rest.recovery_apply = nullptr;
    QVERIFY(plugin_test::all_zero(rest));
  }

  // Compares whole sets, so an additional exported symbol fails the test just as a missing
  // register function does.
  void exportsOnlyTheRegisterFunction() {
    QCOMPARE(plugin_test::defined_dynamic_symbols(rtf_test::kPluginPath),
             QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
  }

  // The opening brace and the word \rtf in lower case decide. White space may come before them,
  // but no other text; neither a version number nor a closing brace is asked for.
  void onlyRtfIsRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::newRow("white space first") << QByteArray(" \t\r\n{\\rtf1 a}") << EDITOR_OK;
    // Opens a group that is never closed and has no text, and is still accepted.
    QTest::newRow("white space after") << QByteArray("{\\rtf \n\n") << EDITOR_OK;
    QTest::newRow("upper case") << QByteArray("{\\RTF1 a}") << EDITOR_ERR_INVALID;
    QTest::newRow("other text") << QByteArray("hello {\\rtf1 a}") << EDITOR_ERR_INVALID;
    // One letter short of the opening that the reader looks for.
    QTest::newRow("cut short") << QByteArray(" {\\rt") << EDITOR_ERR_INVALID;
    QTest::newRow("empty") << QByteArray() << EDITOR_ERR_INVALID;
  }
  void onlyRtfIsRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    LoadedCodec codec;
    const RichRead read(codec.info(), bytes);
    QCOMPARE(read.status, status);
    if (status == EDITOR_OK) {
      QCOMPARE(read.result.kind, EDITOR_RICH_TEXT_HTML);
      QCOMPARE(read.result.format, "rtf");
      // An accepted result comes with the function that releases it, even when the document holds
      // no text.
      QVERIFY(read.result.free);
      // The scan runs over the bytes as given, leading blanks and all.
      QVERIFY(html_of(read).startsWith("<html><body>"));
    } else {
      // A refusal leaves the whole struct zero, so a caller finds no pointer in it to use or
      // release.
      QVERIFY(plugin_test::all_zero(read.result));
    }
  }

  // Covers a missing place for the result and missing input. Both are reported through the status,
  // and where there is a result struct it is cleared as well.
  void refusesMissingArguments() {
    LoadedCodec codec;
    const QByteArray bytes = "{\\rtf1 a}";
    QCOMPARE(codec.info()->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size(), nullptr),
             EDITOR_ERR_INVALID);
    EditorRichResult result;
    // Filled with a pattern first, so that the zeros found afterwards can only come from the call.
    std::memset(&result, 0xAB, sizeof result);
    // A null pointer with a size other than zero: the size must not lead the reader to look at the
    // bytes.
    QCOMPARE(codec.info()->rich_read(nullptr, 5, &result), EDITOR_ERR_INVALID);
    QVERIFY(plugin_test::all_zero(result));
  }

  void readsRtfAsHtml_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("body");
    // QByteArray measures the row up to its NUL, while fromUtf8 decodes the expected side. The tag
    // is swapped after decoding, on the QString.
    for (const ReadCase& row : kReadCases)
      QTest::newRow(row.name) << QByteArray(row.rtf) << QString::fromUtf8(row.body).replace("<P>", kP);
  }
  void readsRtfAsHtml() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, body);
    LoadedCodec codec;
    const RichRead read(codec.info(), rtf);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(body_of(read), body);
  }

  void readsTextAsOtherProgramsShowIt_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    for (const TextCase& row : kTextCases)
      QTest::newRow(row.name) << QByteArray(row.rtf) << QString::fromUtf8(row.text);
  }
  // Loads the RTF into a QTextDocument and compares what the document holds, so this covers the
  // plug-in's HTML together with its import. Blocks are parted by U+2029 in the raw text, hence
  // the replacement before the comparison.
  void readsTextAsOtherProgramsShowIt() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    LoadedCodec codec;
    QTextDocument document;
    rtf_test::read_into(codec.info(), rtf, document);
    // Not toPlainText, which makes a no-break space an ordinary one.
    QCOMPARE(document.toRawText().replace(QChar::ParagraphSeparator, u'\n'), text);
  }

  // Follows number, type and bytes of each picture through one input that mixes the forms. Numbers
  // are given across all types in the order of the file, and a picture that is skipped takes none.
  void picturesAreNumberedInFileOrder() {
    const QByteArray png = test_pictures::png(Qt::red);
    const QByteArray jpeg = test_pictures::encoded(Qt::blue, "JPEG");
    // A PNG as Word writes it, with its properties and its metafile
    // rendering for older readers beside it (not a picture of its own); a
    // metafile alone; a JPEG whose hex is broken by blanks and lines; and a
    // picture whose data is binary (braces included) after a hex byte.
    const QByteArray rtf =
        "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}"
        "{\\*\\blipuid 0a1b2c}\\pngblip\\picw3\\pich2 " +
        png.toHex() +
        "}}{\\nonshppict{\\pict\\wmetafile8\\picw3 0102ff}}{\\nonshppict{\\pict\\wmetafile8 0a0b}}"
        "b{\\pict\\jpegblip\n" +
        jpeg.toHex().insert(10, "\r\n").insert(4, " ") + "}{\\pict\\pngblip ab\\bin5 {}\\}{}c\\par}";
    LoadedCodec codec;
    const RichRead read(codec.info(), rtf);
    QCOMPARE(read.status, EDITOR_OK);
    // Four pictures come from five picture groups: the metafile beside the first PNG is left out,
    // while the metafile that stands alone is kept as img_2.
    QCOMPARE(body_of(read), kP + "a<img src=\"rtf:img_1\"/><img src=\"rtf:img_2\"/>b<img src=\"rtf:img_3\"/>"
                               "<img src=\"rtf:img_4\"/>c</p>");
    QCOMPARE(read.result.image_count, 4u);
    // Three lists matched by index: the entry at position i describes the picture at position i of
    // the result.
    const QStringList names{"img_1", "img_2", "img_3", "img_4"};
    const QStringList mimes{"image/png", "image/wmf", "image/jpeg", "image/png"};
    // The second entry is 0a0b, not 0102ff, which shows that the right metafile was kept. In the
    // last one the hex byte ab is followed by five raw bytes, {}\}{, so the brace after them is
    // the one that closes the picture and c is text again.
    const QList<QByteArray> data{png, QByteArray::fromHex("0a0b"), jpeg, QByteArray::fromHex("ab") + "{}\\}{"};
    for (std::size_t i = 0; i < 4; ++i) {
      QCOMPARE(read.result.images[i].name, names[qsizetype(i)]);
      QCOMPARE(read.result.images[i].mime, mimes[qsizetype(i)]);
      // Fetched by name, since the name is what the img tags refer to; the two lines before go by
      // position.
      QCOMPARE(read.image_bytes(names[qsizetype(i)]), data[qsizetype(i)]);
    }
  }

  // The first picture holds no hex digit and so has no data. It leaves neither a tag nor a gap in
  // the numbers: the JPEG after it is img_1. A single byte is enough to count as a picture, so the
  // data is not decoded to decide this.
  void emptyPicturesAreNoPictures() {
    LoadedCodec codec;
    const RichRead read(codec.info(), "{\\rtf1 {\\pict\\pngblip zz}{\\pict\\jpegblip 0a}\\par}");
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(body_of(read), kP + "<img src=\"rtf:img_1\"/></p>");
    QCOMPARE(read.result.image_count, 1u);
    QCOMPARE(read.result.images[0].mime, "image/jpeg");
  }

  void surrogatesInALinkTarget() {
    LoadedCodec codec;
    const RichRead read(codec.info(),
                        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x/\\u-10179?\\u-8704?\"}{\\fldrslt go}}}");
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(body_of(read), kP + "<a href=\"http://x/😀\">go</a></p>");
  }

  // Feeds input that is cut, random or deeply nested and asks for a complete HTML frame each time.
  // Past the opening {\rtf the reader has no ground for refusing, so the status has to be
  // EDITOR_OK throughout.
  void malformedInputIsReadWithoutHarm() {
    LoadedCodec codec;
    // A fixed seed gives the same inputs in each run, so a failure can be repeated. An additional
    // draw before or between the loops changes the inputs that follow it.
    QRandomGenerator random(20240613);
    // The first four stop inside an escape, a control word or a picture. The fifth nests 100000
    // groups, which would use up the stack of a reader that called itself for each group. It has
    // to stay at index 4, where the end of the test looks for it.
    QList<QByteArray> inputs{"{\\rtf1 x\\'4", "{\\rtf1 x\\u", "{\\rtf1 x\\bin", "{\\rtf1{\\pict",
                             "{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}')};
    // Between 1 and 3000 bytes; the loop after it takes between 1 and 400 words.
    for (int trial = 0; trial < 300; ++trial) inputs << "{\\rtf1" + random_bytes(random, 1 + random.bounded(3000));
    for (int trial = 0; trial < 300; ++trial) inputs << random_rtf(random, 1 + random.bounded(400));
    for (const QByteArray& input : inputs) {
      const RichRead read(codec.info(), input);
      QCOMPARE(read.status, EDITOR_OK);
      // The message holds the first 200 bytes of the input, enough to tell which one failed.
      QVERIFY2(html_of(read).startsWith("<html><body>") && html_of(read).endsWith("</body></html>"), input.left(200));
    }
    // Beyond surviving the nesting, the reader has to keep the one word in the middle and make no
    // text of the braces.
    const RichRead deep(codec.info(), inputs[4]);
    QCOMPARE(body_of(deep), kP + "deep</p>");
  }
};

// QTextDocument works with fonts, which need a QGuiApplication; a core application would not do.
KIV_QT_TEST_MAIN(QGuiApplication, RtfReadTest)
#include "RtfReadTest.moc"
