// The richrun_codec plug-in's recovery channel: patches from the file on
// disk to the writer's RTF of the edited document, and the document read
// back from the file and the patch, through the record and through the
// host's rich codec.
#include "RtfFixtures.h"
#include "RtfRecovery.h"
#include "app/plugins/PluginRichCodec.h"

using rtf_test::LoadedCodec;
using rich_test::RichRead;
using rtf_test::html_of;
using rtf_test::written_rtf;

namespace {

// What the host presets the failed-hunk count to in these tests: a value
// no call may touch unless it reports a conflict.
constexpr std::size_t kUntouched = 77;

// Nine bytes: the format byte 1, the four letters of the magic and a four-byte hunk count of zero.
// The size is passed because the text holds NUL bytes, at the first of which QByteArray would
// otherwise stop.
const QByteArray kEmptyPatch = QByteArray("\x01KPH1\0\0\0\0", 9);

// A document of many paragraphs, so that edits far apart land in different
// places of its RTF.
QString long_html(const QString& first_word, const QString& last_word) {
  // The words go in unescaped, so a caller may pass markup such as a bold phrase. The twelve
  // filler paragraphs are the same for each call, which leaves the first and the last paragraph as
  // the places where two documents can differ.
  QString html = "<p>" + first_word + " opens the text.</p>";
  for (int i = 0; i < 12; ++i) html += QStringLiteral("<p>Paragraph %1 of filler that keeps edits apart.</p>").arg(i);
  return html + "<p>It ends with " + last_word + ".</p>";
}

// One recovery_diff of `document` against `base`, buffer copied and released.
struct Diff {
  // Runs the call and keeps a copy of its outcome, so nothing of the plug-in's memory outlives the
  // constructor. The serializer is a local because the plug-in reads the document through it
  // during the call.
  Diff(const EditorPluginInfo* info, const QByteArray& base, const QTextDocument& document) {
    const kiv_app::RichDocumentSerializer serializer(document, "rtf");
    EditorBuffer buffer{};
    // constData is not null for an empty QByteArray, so an empty base is turned into a null
    // pointer with size zero by hand.
    status = info->recovery_diff(base.isEmpty() ? nullptr : reinterpret_cast<const std::uint8_t*>(base.constData()),
                                 std::size_t(base.size()), &serializer.document, &buffer);
    if (buffer.data) patch = QByteArray(reinterpret_cast<const char*>(buffer.data), qsizetype(buffer.size));
    // Noted before the release below, which is handed the buffer itself and may change its fields.
    empty = !buffer.data && buffer.size == 0 && !buffer.free;
    if (buffer.free) buffer.free(&buffer);
  }
  // Starts as a failure, so a status that was never set cannot pass for success.
  int status = EDITOR_ERR_FAILED;
  bool empty = false;  // nothing was handed out
  QByteArray patch;
};

// One recovery_apply, its result released when it goes.
struct Apply {
  // Zeroes the result before the call, so that the destructor finds a free function only if the
  // call has set one. The count goes in as kUntouched, which lets a test see whether the call
  // wrote to it.
  Apply(const EditorPluginInfo* info, const QByteArray& base, const QByteArray& patch) {
    std::memset(&result, 0, sizeof result);
    status = info->recovery_apply(reinterpret_cast<const std::uint8_t*>(base.constData()), std::size_t(base.size()),
                                  reinterpret_cast<const std::uint8_t*>(patch.constData()), std::size_t(patch.size()),
                                  &result, &failed);
  }
  // A refused call leaves no free function, and then there is nothing to release.
  ~Apply() {
    if (result.free) result.free(&result);
  }
  // The result owns memory of the plug-in; a copy would release it a second time.
  Apply(const Apply&) = delete;
  Apply& operator=(const Apply&) = delete;

  QString html() const { return QString::fromUtf8(result.text, static_cast<qsizetype>(result.text_len)); }
  // Compares the bytes of the whole struct, padding included. This is why both sides are zeroed
  // with memset and not by an initializer, which need not reach the padding.
  bool cleared() const {
    EditorRichResult zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&result, &zero, sizeof zero) == 0;
  }

  int status = EDITOR_ERR_FAILED;
  std::size_t failed = kUntouched;
  EditorRichResult result;
};

// Takes HTML through a document to the writer's RTF. Bases made this way are already in the
// writer's form, so a diff against an edited document shows the edit and no differences of style.
QByteArray written(const EditorPluginInfo* info, const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return written_rtf(info, document);
}

}  // namespace

// Each test writes a base, takes a patch from it to an edited document and applies that patch to
// the same base or to another one. What comes back is compared with a plain read of the RTF that
// the edited document would have been saved as. The outcomes to keep apart are success, a conflict
// that counts its hunks, and a refusal that leaves the count alone.
class RtfRecoveryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void anUnchangedDocumentGivesAPatchWithoutHunks() {
    LoadedCodec codec;
    QTextDocument document;
    document.setHtml(long_html("First", "last"));
    const QByteArray base = written_rtf(codec.info(), document);
    const Diff diff(codec.info(), base, document);
    QCOMPARE(diff.status, EDITOR_OK);
    // The document is written again for the diff, so an exact empty patch also shows that writing
    // it twice gives the same bytes.
    QCOMPARE(diff.patch, kEmptyPatch);

    const Apply applied(codec.info(), base, diff.patch);
    QCOMPARE(applied.status, EDITOR_OK);
    QCOMPARE(applied.failed, kUntouched);
    // With no hunks to apply, the result is the base as rich_read shows it.
    QCOMPARE(applied.html(), html_of(RichRead(codec.info(), base)));
    QCOMPARE(applied.result.format, "rtf");
    QCOMPARE(applied.result.kind, EDITOR_RICH_TEXT_HTML);
  }

  void anEditIsKeptAndApplied() {
    LoadedCodec codec;
    const QByteArray base = written(codec.info(), long_html("First", "last"));
    QTextDocument edited;
    edited.setHtml(long_html("First", "<b>the very end</b>"));
    const Diff diff(codec.info(), base, edited);
    QCOMPARE(diff.status, EDITOR_OK);
    // The format byte stands in front of the magic and is checked separately from it.
    QCOMPARE(diff.patch.at(0), char(rtf_plugin::kPatchFormat));
    QVERIFY(diff.patch.mid(1).startsWith("KPH1"));
    // One hunk with its context, far smaller than the file.
    QVERIFY2(diff.patch.size() < 2 * qsizetype(rtf_plugin::kPatchContext) + 120, diff.patch.constData());

    const Apply applied(codec.info(), base, diff.patch);
    QCOMPARE(applied.status, EDITOR_OK);
    QCOMPARE(applied.failed, kUntouched);
    // The expected side goes through RTF as well, because the patch works on the RTF text; the
    // HTML set on the edited document has never been through the reader.
    QCOMPARE(applied.html(), html_of(RichRead(codec.info(), written_rtf(codec.info(), edited))));
    QVERIFY(applied.html().contains("<b>the very end</b>"));
  }

  // The patch changes the last word of the document; the file on disk has
  // changed since, far from that edit or right where it was.
  void aFileChangedSinceTakesThePatchWhereItStillFits_data() {
    QTest::addColumn<QString>("first_word");
    QTest::addColumn<QString>("last_word");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("shown");
    // "Another first" is 8 characters longer than "First", so the text around the edit lies
    // further back than the patch recorded. The hunk has to be found by its content.
    QTest::newRow("200 bytes and more before the edit")
        << "Another first" << "last" << EDITOR_OK << QStringList{"Another first opens", "It ends with everything."};
    // The paragraph that the hunk would change now reads differently, so its old text is no longer
    // there to be replaced.
    QTest::newRow("where the edit was") << "First" << "the last word" << EDITOR_ERR_CONFLICT << QStringList{};
  }
  // The patch is made against the original file and applied to the changed one; the base it came
  // from is not passed to the second call.
  void aFileChangedSinceTakesThePatchWhereItStillFits() {
    QFETCH(QString, first_word);
    QFETCH(QString, last_word);
    QFETCH(int, status);
    QFETCH(QStringList, shown);
    LoadedCodec codec;
    const QByteArray base = written(codec.info(), long_html("First", "last"));
    QTextDocument edited;
    edited.setHtml(long_html("First", "everything"));
    const Diff diff(codec.info(), base, edited);
    QCOMPARE(diff.status, EDITOR_OK);

    const QByteArray changed = written(codec.info(), long_html(first_word, last_word));
    // Guards the row's own claim: if the filler became shorter, the change might reach the context
    // of the hunk and the row would test something else.
    if (status == EDITOR_OK) QVERIFY(changed.lastIndexOf(first_word.toUtf8()) + 200 < changed.indexOf("It ends"));
    const Apply applied(codec.info(), changed, diff.patch);
    QCOMPARE(applied.status, status);
    if (status == EDITOR_OK) {
      QCOMPARE(applied.failed, kUntouched);
      for (const QString& text : shown) QVERIFY2(applied.html().contains(text), qPrintable(text));
    } else {
      // The edit gives a single hunk, so one failure is the whole count. A conflict hands out no
      // partly patched document.
      QCOMPARE(applied.failed, 1u);
      QVERIFY(applied.cleared());
    }
  }

  void patchesThatDoNotMakeRtfAreRefused_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::newRow("format byte 0") << QByteArray(1, '\0') + kEmptyPatch.mid(1);
    // Without the format byte the first byte is the K of the magic, which is no known format.
    QTest::newRow("bare KPH1") << kEmptyPatch.mid(1);
    QTest::newRow("format byte alone") << kEmptyPatch.left(1);
    QTest::newRow("other magic") << QByteArray("\x01KPH2\0\0\0\0", 9);
    // Promises one hunk and ends right after the count.
    QTest::newRow("a hunk count past the end") << QByteArray("\x01KPH1\x01\0\0\0", 9);
    // One hunk at 0 without context that turns the opening "{" into "(".
    QByteArray breaking = kEmptyPatch;
    // Index 5 follows the format byte and the four letters of the magic. The count has its low
    // byte first, so this makes it 1.
    breaking[5] = 1;
    // Eight zero bytes place the hunk at 0. Four pieces follow, each a four-byte length and its
    // bytes: an empty context, the old "{", the new "(" and another empty context. The sizes are
    // given since the lengths contain NULs.
    breaking += QByteArray(8, '\0') + QByteArray("\0\0\0\0", 4) + QByteArray("\x01\0\0\0{", 5) +
                QByteArray("\x01\0\0\0(", 5) + QByteArray("\0\0\0\0", 4);
    // The hunk itself fits the base; it is the text it produces that has to be refused.
    QTest::newRow("a patched text that is not RTF") << breaking;
  }
  // These are errors of the patch, not conflicts: the status is EDITOR_ERR_INVALID and the count
  // of failed hunks is not written.
  void patchesThatDoNotMakeRtfAreRefused() {
    QFETCH(QByteArray, patch);
    LoadedCodec codec;
    const QByteArray base = written(codec.info(), "<p>x</p>");
    const Apply applied(codec.info(), base, patch);
    QCOMPARE(applied.status, EDITOR_ERR_INVALID);
    QCOMPARE(applied.failed, kUntouched);
    QVERIFY(applied.cleared());
  }

  void aBaseThatIsNotRtfIsRefused_data() {
    QTest::addColumn<QByteArray>("base");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks") << QByteArray(" \n ");
    QTest::newRow("plain text") << QByteArray("{\\RTF1 shouting}");
  }
  // Tries both directions on the same base. The patch without hunks is accepted on a proper base,
  // so the refusal here is due to the base.
  void aBaseThatIsNotRtfIsRefused() {
    QFETCH(QByteArray, base);
    LoadedCodec codec;
    QTextDocument document;
    document.setHtml("<p>x</p>");
    const Diff diff(codec.info(), base, document);
    QCOMPARE(diff.status, EDITOR_ERR_INVALID);
    QVERIFY(diff.empty);
    const Apply applied(codec.info(), base, kEmptyPatch);
    QCOMPARE(applied.status, EDITOR_ERR_INVALID);
    QCOMPARE(applied.failed, kUntouched);
    QVERIFY(applied.cleared());
  }

  void refusesMissingArguments() {
    LoadedCodec codec;
    const EditorPluginInfo* info = codec.info();
    const QByteArray base = written(info, "<p>x</p>");
    const auto* base_bytes = reinterpret_cast<const std::uint8_t*>(base.constData());
    const auto* patch = reinterpret_cast<const std::uint8_t*>(kEmptyPatch.constData());
    QTextDocument document;
    const kiv_app::RichDocumentSerializer serializer(document, "rtf");
    EditorBuffer buffer{};
    QCOMPARE(info->recovery_diff(base_bytes, base.size(), nullptr, &buffer), EDITOR_ERR_INVALID);
    QCOMPARE(info->recovery_diff(base_bytes, base.size(), &serializer.document, nullptr), EDITOR_ERR_INVALID);
    QVERIFY(!buffer.data && !buffer.free);

    EditorRichResult result;
    // A pattern instead of zeros, so that the null pointers found below show that the call cleared
    // them.
    std::memset(&result, 0xAB, sizeof result);
    std::size_t failed = kUntouched;
    QCOMPARE(info->recovery_apply(base_bytes, base.size(), patch, kEmptyPatch.size(), nullptr, &failed),
             EDITOR_ERR_INVALID);
    // The result is cleared even though the missing argument is another one.
    QCOMPARE(info->recovery_apply(base_bytes, base.size(), patch, kEmptyPatch.size(), &result, nullptr),
             EDITOR_ERR_INVALID);
    QVERIFY(!result.text && !result.free);
    // Nine is the true size of the patch, which leaves the null pointer as the one thing wrong
    // with the call.
    QCOMPARE(info->recovery_apply(base_bytes, base.size(), nullptr, 9, &result, &failed), EDITOR_ERR_INVALID);
    QCOMPARE(failed, kUntouched);
  }

  // Goes through the host's wrapper, where the outcome is an enum and the document is filled
  // directly.
  void theHostRecoversTheEditedDocument() {
    LoadedCodec codec;
    const kiv_app::PluginRichCodec rich(codec.manager().find_rich_reader("rtf"), QStringLiteral("rtf"));
    QVERIFY(rich.has_recovery());
    const QByteArray base = written(codec.info(), long_html("First", "last"));
    QTextDocument edited;
    edited.setHtml(long_html("First", "<i>everything</i>"));
    const std::optional<QByteArray> patch = rich.recovery_diff(base, edited);
    QVERIFY(patch);

    QTextDocument restored;
    std::size_t failed = kUntouched;
    QCOMPARE(rich.recovery_apply(base, *patch, restored, &failed), kiv_app::RecoveryApply::Applied);
    // The wrapper sets the count to 0 on success, unlike the plug-in's entry, which leaves it as
    // it was.
    QCOMPARE(failed, 0u);
    QCOMPARE(restored.toPlainText(), edited.toPlainText());
    // The plain text says nothing about the italics, so the written RTF is compared too.
    QCOMPARE(written_rtf(codec.info(), restored), written_rtf(codec.info(), edited));

    const QByteArray changed = written(codec.info(), long_html("First", "the last word"));
    QCOMPARE(rich.recovery_apply(changed, *patch, restored, &failed), kiv_app::RecoveryApply::Conflict);
    QCOMPARE(failed, 1u);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, RtfRecoveryTest)
#include "RtfRecoveryTest.moc"
