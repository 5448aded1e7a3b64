// The verdicts of the document navigation rule, one row per rule.
#include "SheetviewTestSupport.h"

#include "plugins/sheetview/DocSchemes.h"
#include "plugins/sheetview/NavigationPolicy.h"

namespace {

// The armed flag as a row gives it: absent, cleared or set.
enum Armed { kNoFlag = -1, kUnarmed = 0, kArmed = 1 };

}  // namespace

// Calls the rule directly as a function, with no engine and no page, so a failing row points at
// the rule itself and not at timing or loading.
class NavigationPolicyTest : public QObject {
  Q_OBJECT

 private slots:
  // A row gives the target, whether a link led there and the armed flag before the call, then the
  // expected verdict and the flag afterwards. Only a load of the entry itself changes the flag,
  // from set to cleared; a refused navigation leaves it as it was.
  void judgesEachDocumentNavigation_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("armed");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("armed_after");

    using sheetview::kNavAllow;
    using sheetview::kNavCancel;
    using sheetview::kNavCancelAndOpen;
    // The entry as an encoded address: the space is %20 and the slash inside the path is %2F. The
    // test builds its own entry from the plain path, sub dir/page.html.
    const QString entry = QStringLiteral("kiv-doc://doc/sub%20dir%2Fpage.html");
    QTest::newRow("armed entry loads and disarms") << entry << false << int(kArmed) << kNavAllow << int(kUnarmed);
    QTest::newRow("unarmed entry") << entry << false << int(kUnarmed) << kNavCancel << int(kUnarmed);
    QTest::newRow("entry without flag") << entry << false << int(kNoFlag) << kNavCancel << int(kNoFlag);
    // A plain slash in place of %2F still names the entry, so comparing the encoded strings would
    // be too strict.
    QTest::newRow("entry decoded alike") << QStringLiteral("kiv-doc://doc/sub%20dir/page.html") << false
                                         << int(kArmed) << kNavAllow << int(kUnarmed);
    // Moving to an anchor is no load, so it must not use up the arming that the real load still
    // needs. The next row shows that it needs no arming either.
    QTest::newRow("entry anchor keeps the arming")
        << entry + QStringLiteral("#part") << false << int(kArmed) << kNavAllow << int(kArmed);
    QTest::newRow("entry anchor unarmed") << entry + QStringLiteral("#part") << true << int(kNoFlag) << kNavAllow
                                          << int(kNoFlag);
    // A query makes it another address, even with the same path, and an armed flag does not help.
    QTest::newRow("entry with query") << entry + QStringLiteral("?x=1") << false << int(kArmed) << kNavCancel
                                      << int(kArmed);
    QTest::newRow("other page of the document")
        << QStringLiteral("kiv-doc://doc/page2.html") << true << int(kArmed) << kNavCancel << int(kArmed);
    QTest::newRow("other authority") << QStringLiteral("kiv-doc://other/sub%20dir%2Fpage.html") << false
                                     << int(kArmed) << kNavCancel << int(kArmed);
    QTest::newRow("mailto link") << QStringLiteral("mailto:me@example.com") << true << int(kNoFlag) << kNavCancel
                                 << int(kNoFlag);
    QTest::newRow("file link") << QStringLiteral("file:///etc/hosts") << true << int(kNoFlag) << kNavCancel
                               << int(kNoFlag);
    QTest::newRow("web site not by a link") << QStringLiteral("https://example.com/") << false << int(kNoFlag)
                                            << kNavCancel << int(kNoFlag);
    // http:x has a web scheme but an empty host. Empty differs from the entry's host, so a test
    // for a different host alone would let it through to the opener.
    QTest::newRow("web site without host") << QStringLiteral("http:x") << true << int(kNoFlag) << kNavCancel
                                           << int(kNoFlag);
    QTest::newRow("web site on the entry's host") << QStringLiteral("https://doc/x") << true << int(kNoFlag)
                                                  << kNavCancel << int(kNoFlag);
    QTest::newRow("https link to another host") << QStringLiteral("https://example.com/a#b") << true
                                                << int(kArmed) << kNavCancelAndOpen << int(kArmed);
    QTest::newRow("http link to another host") << QStringLiteral("http://example.com/") << true << int(kNoFlag)
                                               << kNavCancelAndOpen << int(kNoFlag);
  }
  void judgesEachDocumentNavigation() {
    QFETCH(QString, target);
    QFETCH(bool, link);
    QFETCH(int, armed);
    QFETCH(int, verdict);
    QFETCH(int, armed_after);
    const QUrl entry =
        sheetview::doc_entry_url(QString::fromLatin1(sheetview::kDocBase), QStringLiteral("sub dir/page.html"));
    // Holds a value even for kNoFlag, but the rule then gets a null pointer and never sees it.
    bool flag = armed == kArmed;
    QCOMPARE(sheetview::doc_navigation(QUrl(target), entry, link, armed == kNoFlag ? nullptr : &flag), verdict);
    // Without a flag there is nothing to compare; armed_after merely repeats kNoFlag in those
    // rows. Otherwise the bool turns into 0 or 1, the values of kUnarmed and kArmed.
    if (armed != kNoFlag) QCOMPARE(int(flag), armed_after);
  }
};

SHEETVIEW_TEST_MAIN(NavigationPolicyTest)
#include "NavigationPolicyTest.moc"
