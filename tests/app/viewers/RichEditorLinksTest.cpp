// Links and pictures on the rich-text page: the run around the caret, the
// card and the dialog, breaking links, the names and kept bytes of
// inserted pictures, and that none of it edits a read-only page.
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "AppTest.h"
#include "RichTabTestSupport.h"
#include "TestPictures.h"
#include "app/io/FsPath.h"
#include "app/shell/Modal.h"
#include "app/viewers/ImageDialog.h"
#include "app/viewers/LinkDialog.h"
#include "app/viewers/LinkPopover.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "plugins/richtext/RichText.h"

using kiv_app::RichEditorWidget;
using kiv_app::to_fs_path;

namespace {

// Without `anchor` this places a bare caret. With it, the text from `anchor` to `position` is
// selected and the caret stands at `position`: (10, 6) selects 6 to 10.
void put_caret(RichEditorWidget& tab, int position, int anchor = -1) {
  QTextCursor caret(tab.document());
  caret.setPosition(anchor < 0 ? position : anchor);
  if (anchor >= 0) caret.setPosition(position, QTextCursor::KeepAnchor);
  tab.paper_view()->setTextCursor(caret);
}

QString href_at(const QTextDocument* page, int position) {
  // QTextCursor takes only a non-const document; the probe reads and changes nothing.
  QTextCursor probe(const_cast<QTextDocument*>(page));
  probe.setPosition(position);
  // charFormat() describes the character before the cursor, so the probe has to stand one past the
  // character asked for. For position 7 it stands at 8. `position` + 1 must still lie within the
  // document.
  probe.setPosition(position + 1, QTextCursor::KeepAnchor);
  return probe.charFormat().isAnchor() ? probe.charFormat().anchorHref() : QString();
}

// Answers the next link dialog with `text` (when given) and `href`.
void answer_link(const QString& href, const QString& text = QString(), bool keep_text = true) {
  // The strings are captured by value, as the handler runs after this function has returned. It
  // stays installed until another one is set or cleanup() runs.
  kiv_app::modal::set_answerer([=](QDialog& dialog) {
    // The cast is unchecked, so no dialog other than the link dialog may come up while this
    // handler is installed.
    auto& link = static_cast<kiv_app::LinkDialog&>(dialog);
    if (!keep_text) link.text_field()->setText(text);
    link.address_field()->setText(href);
    return int(QDialog::Accepted);
  });
}

QStringList picture_names(const QTextDocument* page) {
  QStringList names;
  // Pictures are found by the format of each text fragment, so the names come in document order.
  for (QTextBlock block = page->begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
  return names;
}

void add_named_picture(QTextDocument* page, const QString& name) {
  QTextCursor end(page);
  end.movePosition(QTextCursor::End);
  // Only the name is inserted. No picture data is registered for it, which is why such a picture
  // can't be saved with a book.
  end.insertImage(name);
}

}  // namespace

class RichEditorLinksTest : public QObject {
  Q_OBJECT

  std::unique_ptr<rich_tab_test::Plugins> plugins;
  // Made anew for each test, while the plug-ins are loaded once for the whole class.
  std::unique_ptr<QTemporaryDir> dir;

  // A shown tab over `codec` with `html` on the page.
  std::unique_ptr<RichEditorWidget> tab_with(const QString& html, richtext::IRichFormatCodec* codec = nullptr) {
    // With no codec given, the tab has no file format behind it. It is shown but not waited for,
    // so a test that needs it on screen waits for that itself.
    auto tab = std::make_unique<RichEditorWidget>(codec, plugins->manager());
    tab->resize(1000, 600);
    tab->show();
    tab->document()->setHtml(html);
    return tab;
  }

 private slots:
  void initTestCase() { plugins = std::make_unique<rich_tab_test::Plugins>(); }
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  // Drops the test's handler, which may hold references to its local variables.
  void cleanup() { kiv_app::modal::set_answerer({}); }

  void aCaretJustAfterALinkOpensItsCard() {
    auto tab = tab_with("<p>see <a href='https://a.example/'>the page</a> now</p>");
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    put_caret(*tab, 12);  // just after "the page"
    // In "see the page now" the link runs from 4 to 12. The caret at 12 is already past its last
    // character, yet touching the end counts as being in the link.
    const QTextCursor run = tab->find_anchor_run(tab->paper_view()->textCursor());
    QCOMPARE(run.selectedText(), QStringLiteral("the page"));
    QTest::keyClick(tab->paper_view(), Qt::Key_K, Qt::ControlModifier);
    kiv_app::LinkPopover* card = tab->link_popover();
    QVERIFY(card != nullptr);
    QVERIFY(card->isVisible());
    QCOMPARE(card->current_url(), QStringLiteral("https://a.example/"));
    QToolButton* button = tab->toolbar()->findChild<QToolButton*>(QStringLiteral("linkToggle"));
    // The card hangs below the toolbar button, left edges in line and with a gap of 4 pixels. Both
    // positions are in screen coordinates.
    QCOMPARE(card->pos(), button->mapToGlobal(QPoint(0, button->height() + 4)));
    // The button closes it; a press that dismissed it moments ago does not
    // open it again.
    button->click();
    QVERIFY(!card->isVisible());
    tab->open_link_popover();
    // Plays out a press on the button while the card is open: the press dismisses the card first,
    // then the click arrives. Taken as a plain toggle, that click would open the card again.
    emit card->dismissed();
    card->hide();
    button->click();
    QVERIFY(!card->isVisible());
  }

  void theCardsCopyPutsTheAddressOnTheClipboard() {
    auto tab = tab_with("<p><a href='https://a.example/x'>link</a></p>");
    put_caret(*tab, 2);
    tab->open_link_popover();
    // A known text to start from, so that a copy request with an empty address can be seen to
    // leave the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    emit tab->link_popover()->copyRequested(QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    emit tab->link_popover()->copyRequested(QStringLiteral("https://a.example/x"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://a.example/x"));
  }

  void newLinksFromTheDialog() {
    auto tab = tab_with("<p>click here please</p>");
    QTextDocument* page = tab->document();
    // Over the selection "here": its text stays.
    put_caret(*tab, 10, 6);
    // The spaces around the address must not end up in the link; the target read back below is
    // trimmed.
    answer_link(QStringLiteral(" https://a.example/ "));
    tab->edit_link();
    QCOMPARE(page->toPlainText(), QStringLiteral("click here please"));
    QCOMPARE(href_at(page, 7), QStringLiteral("https://a.example/"));
    // Character 5 is the space before "here", just outside the selection from 6 to 10, so it must
    // stay unlinked.
    QCOMPARE(href_at(page, 5), QString());
    // No selection, no text: the target is the text, and typing after it
    // is plain.
    put_caret(*tab, page->characterCount() - 1);
    answer_link(QStringLiteral("https://b.example/"), QString(), false);
    tab->edit_link();
    QVERIFY(page->toPlainText().endsWith(QStringLiteral("pleasehttps://b.example/")));
    // Typed where the dialog left the caret, right behind the new link, where the link's format
    // could easily carry over.
    QTest::keyClicks(tab->paper_view(), QStringLiteral("xy"));
    // characterCount() includes the closing paragraph mark, so the last typed character, "y", is
    // at the count minus 2.
    QCOMPARE(href_at(page, page->characterCount() - 2), QString());
    QVERIFY(!tab->paper_view()->currentCharFormat().fontUnderline());
    // An empty address changes nothing.
    const QString before = page->toHtml();
    put_caret(*tab, 2);
    answer_link(QString());
    tab->edit_link();
    QCOMPARE(page->toHtml(), before);
  }

  void retargetingKeepsTheLinksOtherFormatting() {
    auto tab = tab_with("<p>a <b><a href='#old'>bold link</a></b> b</p>");
    QTextDocument* page = tab->document();
    // The page reads "a bold link b" with the link from 2 to 11. A bare caret at 4 is enough for
    // the whole link to be edited.
    put_caret(*tab, 4);
    answer_link(QStringLiteral("#new"));
    tab->edit_link();
    QCOMPARE(href_at(page, 4), QStringLiteral("#new"));
    QTextCursor probe(page);
    probe.setPosition(5);
    // The probe at 5 reads character 4, inside the link, which must still be bold with its new
    // target.
    QCOMPARE(probe.charFormat().fontWeight(), 700);
    QCOMPARE(page->toPlainText(), QStringLiteral("a bold link b"));
    // Changes the target without a dialog, for the link at the caret. Character 10, the last of
    // the link, shows that the whole run was changed.
    tab->retarget_link(QStringLiteral("#other"));
    QCOMPARE(href_at(page, 10), QStringLiteral("#other"));
    probe.setPosition(10);
    QCOMPARE(probe.charFormat().fontWeight(), 700);
  }

  void breakingLinksInASelection() {
    auto tab = tab_with("<p><a href='#one'>first link</a> and <a href='#two'>second</a> end</p>");
    QTextDocument* page = tab->document();
    // From the middle of the first link to past the second.
    put_caret(*tab, 22, 6);
    // The page reads "first link and second end", with links from 0 to 10 and 15 to 21. The
    // selection from 6 to 22 takes only "link" out of the first one, so character 2 keeps its
    // target while 7 and 17 lose theirs.
    tab->remove_link();
    QCOMPARE(href_at(page, 2), QStringLiteral("#one"));
    QCOMPARE(href_at(page, 7), QString());
    QCOMPARE(href_at(page, 17), QString());
    // One undo step brings both back.
    page->undo();
    QCOMPARE(href_at(page, 17), QStringLiteral("#two"));
    // Ctrl+Shift+K with a caret in a link breaks that whole link.
    put_caret(*tab, 3);
    tab->remove_link();
    // Characters 0 and 9 are the first and last of the link from 0 to 10.
    QCOMPARE(href_at(page, 0), QString());
    QCOMPARE(href_at(page, 9), QString());
  }

  void anEpubPictureIsNamedNumberedAndKept() {
    kiv_app::PluginRichCodec* epub = plugins->codec("epub");
    auto tab = std::make_unique<RichEditorWidget>(epub, plugins->manager());
    const QString path = rich_tab_test::write_file(*dir, "a.epub", rich_tab_test::epub_of_chapters(1));
    QVERIFY(tab->load_file(to_fs_path(path)));
    QTextDocument* page = tab->document();
    add_named_picture(page, QStringLiteral("epub:OEBPS/images/inserted-3.png"));
    add_named_picture(page, QStringLiteral("img:img_inserted_7"));
    // Both ways of naming count: 3 from the book's own path and 7 from the plain name. The next
    // number is one above the highest, so no existing picture is overwritten.
    QCOMPARE(tab->next_image_index(), 8);
    const QByteArray png = test_pictures::png(Qt::darkRed, 40, 20);
    // Behind the first letter of "Chapter", so the insertion has to split the paragraph.
    put_caret(*tab, 1);
    tab->insert_image(png, QStringLiteral("image/png"), QStringLiteral("A red square"));
    QVERIFY(picture_names(page).contains(QStringLiteral("epub:OEBPS/images/inserted-8.png")));
    // The bytes are kept exactly as they were given, under the path without the "epub:" in front.
    QCOMPARE(page->property(richtext::kPropEpubNewImages).toHash().value(QStringLiteral("OEBPS/images/inserted-8.png"))
                 .toByteArray(),
             png);
    QCOMPARE(page->property(richtext::kPropImageScheme).toString(), QStringLiteral("epub"));
    QVERIFY(page->isModified());
    // The caption is a centred italic paragraph of its own.
    const QTextBlock caption = tab->paper_view()->textCursor().block();
    QCOMPARE(caption.text(), QStringLiteral("A red square"));
    QCOMPARE(caption.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(caption.begin().fragment().charFormat().fontItalic());
    // Put inside a paragraph, the rest of that paragraph follows the
    // caption as a paragraph of its own, as it was.
    QCOMPARE(caption.next().text().left(13), QStringLiteral("hapter 1 text"));
    QCOMPARE(caption.next().blockFormat().alignment(), page->begin().blockFormat().alignment());
    // Saved (without the two numbered stand-ins, which have no bytes) and
    // read back, the book shows it.
    QTextCursor strays(page);
    strays.movePosition(QTextCursor::End);
    // Each picture takes up one character, so two steps back from the end select both.
    strays.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    strays.removeSelectedText();
    QVERIFY(tab->write_to(to_fs_path(path)));
    // A fresh tab has no pictures in memory, so whatever it shows must have come from the saved
    // file.
    RichEditorWidget again(epub, plugins->manager());
    QVERIFY(again.load_file(to_fs_path(path)));
    while (again.is_loading()) QCoreApplication::processEvents();
    bool shown = false;
    // The name alone proves little; the picture must also be registered as a resource under it,
    // which means its bytes were found in the book.
    for (const QString& name : picture_names(again.document()))
      shown |= !again.document()->resource(QTextDocument::ImageResource, QUrl(name)).isNull() &&
               name.contains(QStringLiteral("inserted-8"));
    QVERIFY2(shown, qPrintable(picture_names(again.document()).join(QLatin1Char(' '))));
  }

  void picturesWithoutASchemeAndInFb2() {
    auto plain = tab_with("<p>text</p>");
    plain->insert_image(test_pictures::png(Qt::darkRed, 10, 10), QStringLiteral("image/png"), {});
    // Without a codec the name gets the plain "img" scheme, numbering starts at 1, and neither
    // format's store of bytes is created.
    QCOMPARE(picture_names(plain->document()), QStringList{"img:img_inserted_1"});
    QVERIFY(!plain->document()->property(richtext::kPropFb2BinData).isValid());
    QVERIFY(!plain->document()->property(richtext::kPropEpubNewImages).isValid());

    kiv_app::PluginRichCodec* fb2 = plugins->codec("fb2");
    auto book = tab_with("<p>text</p>", fb2);
    const QByteArray png = test_pictures::png(Qt::darkRed, 12, 12);
    book->insert_image(png, QStringLiteral("image/png"), {});
    const QString name = QStringLiteral("img_inserted_1");
    // The picture's name on the page carries the codec's scheme, while the two properties below
    // use the bare name as key, one for the bytes and one for the MIME type.
    QCOMPARE(picture_names(book->document()), QStringList{fb2->image_scheme() + ":" + name});
    QCOMPARE(book->document()->property(richtext::kPropFb2BinData).toHash().value(name).toByteArray(), png);
    QCOMPARE(book->document()->property(richtext::kPropFb2BinMime).toHash().value(name).toString(),
             QStringLiteral("image/png"));
  }

  void anUndecodablePasteChangesNothing() {
    auto tab = tab_with("<p>text</p>");
    const QString before = tab->document()->toHtml();
    // Clears the flag that setting up the page may have left, so a later change can only come from
    // the paste.
    tab->document()->setModified(false);
    // The type says PNG but the bytes are no picture: decoding decides, not the declared type.
    emit tab->paper_view()->imageInsertRequested(QByteArray("not a picture"), QStringLiteral("image/png"));
    QCOMPARE(tab->document()->toHtml(), before);
    QVERIFY(!tab->document()->isModified());
    // A picture that decodes arrives the same way.
    emit tab->paper_view()->imageInsertRequested(test_pictures::png(Qt::darkRed, 8, 8), QStringLiteral("image/png"));
    // This also shows that the signal is connected, so the unchanged page above was a refusal and
    // not a request nobody heard.
    QCOMPARE(picture_names(tab->document()).size(), 1);
  }

  void nothingEditsAReadOnlyPage_data() {
    QTest::addColumn<bool>("loading");
    QTest::newRow("recovered changes waiting") << false;
    QTest::newRow("a progressive load") << true;
  }
  void nothingEditsAReadOnlyPage() {
    QFETCH(bool, loading);
    std::unique_ptr<RichEditorWidget> tab;
    // While loading, the link goes in through a QTextCursor, which edits the document whether or
    // not the view is read-only.
    if (loading) {
      tab = std::make_unique<RichEditorWidget>(plugins->codec("epub"), plugins->manager());
      QVERIFY(tab->load_file(
          to_fs_path(rich_tab_test::write_file(*dir, "long.epub", rich_tab_test::epub_of_chapters(11)))));
      QVERIFY(tab->is_loading());
      // The link below is in the first chapter, already in.
      QTextCursor(tab->document()).insertHtml(QStringLiteral("<a href='#x'>link</a> "));
    } else {
      tab = tab_with("<p><a href='#x'>link</a> text</p>");
      // What the recovery banner does to the page while it waits.
      tab->paper_view()->setReadOnly(true);
    }
    QTextDocument* page = tab->document();
    // Taken after the link is in. The comparison below covers the whole page, so no further
    // chapter may arrive in between.
    const QString before = page->toHtml();
    // Inside "link", so each call below has a link it could act on.
    put_caret(*tab, 2);
    int asked = 0;
    // Counts the dialogs and accepts them, so one that did open would also carry its edit through.
    kiv_app::modal::set_answerer([&asked](QDialog&) {
      ++asked;
      return int(QDialog::Accepted);
    });
    // The shortcut is tried as well as the direct calls, since it reaches the tab by way of the
    // view.
    QTest::keyClick(tab->paper_view(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    tab->remove_link();
    tab->link_action();
    tab->edit_link();
    tab->retarget_link(QStringLiteral("#y"));
    tab->insert_image_dialog();
    emit tab->paper_view()->imageInsertRequested(test_pictures::png(Qt::darkRed, 8, 8), QStringLiteral("image/png"));
    QCOMPARE(page->toHtml(), before);
    QCOMPARE(asked, 0);
    // The card is allowed not to exist at all, as it may never have been needed.
    QVERIFY(tab->link_popover() == nullptr || !tab->link_popover()->isVisible());
    // Ends the load before the tab is destroyed, so no chapter is still due for it.
    if (loading) tab->cancel_progressive_load();
  }
};

KIV_APP_TEST_MAIN(RichEditorLinksTest)
#include "RichEditorLinksTest.moc"
