/*
 * Checks the helpers that tie links inside a document to page numbers. One takes the fragment out
 * of a URL, one turns a heading into a slug, and anchor_pages() looks for target names in a list
 * of page slugs and maps each one found to the index of its page, counted from 0. The tests pass
 * plain strings and URLs, so no PDF is opened.
 */
#include "AppTest.h"
#include "app/viewers/PdfAnchors.h"

using kiv_app::anchor_pages;
using kiv_app::heading_slug;
using kiv_app::internal_anchor_fragment;
using Pages = QHash<QString, int>;

namespace {

// n targets "t0" ... "t<n-1>".
QSet<QString> numbered_targets(int n) {
  QSet<QString> targets;
  for (int i = 0; i < n; ++i) targets.insert(QString("t%1").arg(i));
  return targets;
}

// A page slug that mentions the first `count` of them.
QString mentioning(int count) {
  // The leading word matches no target, so exactly `count` targets are mentioned.
  QStringList words{"contents"};
  for (int i = 0; i < count; ++i) words << QString("t%1").arg(i);
  return words.join(u'-');
}

}  // namespace

class PdfAnchorsTest : public QObject {
  Q_OBJECT

 private slots:
  void readsTheFragmentOfInternalAnchors_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("fragment alone") << QUrl("#intro") << "intro";
    QTest::newRow("about:blank") << QUrl("about:blank#intro") << "intro";
    // What follows "about:" does not matter, only the scheme. A web address or a relative page
    // leads elsewhere and gives an empty string, the same answer as for a missing fragment.
    QTest::newRow("any about") << QUrl("about:x#y") << "y";
    QTest::newRow("web address") << QUrl("https://host/p#x") << "";
    QTest::newRow("relative page") << QUrl("page.html#x") << "";
    QTest::newRow("empty fragment") << QUrl("#") << "";
    QTest::newRow("no fragment") << QUrl("about:blank") << "";
    QTest::newRow("percent-encoded UTF-8") << QUrl::fromEncoded("#caf%C3%A9") << QString::fromUtf8("café");
  }
  void readsTheFragmentOfInternalAnchors() {
    QFETCH(QUrl, url);
    QFETCH(QString, fragment);
    QCOMPARE(internal_anchor_fragment(url), fragment);
  }

  void slugsHeadings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("slug");
    QTest::newRow("punctuation dropped") << "Hello, World" << "hello-world";
    // Each space becomes a dash and the dash itself stays, which makes three.
    QTest::newRow("dash kept between spaces") << "a - b" << "a---b";
    QTest::newRow("kra") << QString(QChar(0x0138)) << QString(QChar(0x043A));
    QTest::newRow("tab and no-break space") << QString("a\tb") + QChar(0xA0) + "c" << "a-b-c";
    QTest::newRow("other spaces") << QString("x") + QChar(0x2003) + "y" + QChar(0x85) + "z" << "x-y-z";
    // A run of spaces gives a single dash, and runs at either end give none.
    QTest::newRow("no leading or trailing dash") << "  lead  trail  " << "lead-trail";
    QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Ünïcode 42 Ωμέγα") << QString::fromUtf8("ünïcode-42-ωμέγα");
    // Dropping the symbol leaves two spaces side by side, which then count as one run.
    QTest::newRow("underscore and symbols dropped") << "a_b © c" << "ab-c";
  }
  void slugsHeadings() {
    QFETCH(QString, text);
    QFETCH(QString, slug);
    QCOMPARE(heading_slug(text), slug);
  }

  // A page that mentions as many targets as the threshold is a table of
  // contents: max(5, targets / 4).
  void skipsPagesThatListTheHeadings_data() {
    QTest::addColumn<int>("targets");
    QTest::addColumn<int>("mentioned");
    QTest::addColumn<bool>("skipped");
    // For 8 targets the threshold is max(5, 2) = 5; for 40 it is max(5, 10) = 10.
    QTest::newRow("8 targets, 4 mentioned") << 8 << 4 << false;
    QTest::newRow("8 targets, 5 mentioned") << 8 << 5 << true;
    QTest::newRow("40 targets, 9 mentioned") << 40 << 9 << false;
    QTest::newRow("40 targets, 10 mentioned") << 40 << 10 << true;
  }
  void skipsPagesThatListTheHeadings() {
    QFETCH(int, targets);
    QFETCH(int, mentioned);
    QFETCH(bool, skipped);
    // Page 0 is the suspected contents page and page 1 mentions "t0" again, so the page reported
    // for "t0" tells whether page 0 was skipped.
    const Pages pages = anchor_pages(numbered_targets(targets), {mentioning(mentioned), "t0-heading"});
    QCOMPARE(pages.value("t0"), skipped ? 1 : 0);
  }

  void findsEachHeadingsOwnPage() {
    const QSet<QString> targets{"intro", "setup", "usage", "limits", "credits", "missing"};
    const QStringList slugs{"contents-intro-setup-usage-limits-credits", "intro-the-introduction",
                            "setup-and-usage", "limits", "more-limits-credits", "introduction"};
    const Pages pages = anchor_pages(targets, slugs);
    // Page 0 mentions five of the six targets and is skipped. "limits" is on pages 3 and 4, and
    // the first one wins; "missing" is on none and gets no entry.
    QCOMPARE(pages, (Pages{{"intro", 1}, {"setup", 2}, {"usage", 2}, {"limits", 3}, {"credits", 4}}));
  }

  void matchesCaseSensitively() {
    // Targets are compared as they stand, so they have to be in the lower case that heading_slug()
    // produces.
    const Pages pages = anchor_pages({"INTRO", "Intro"}, {"intro"});
    QVERIFY(pages.isEmpty());
  }
};

KIV_APP_TEST_MAIN(PdfAnchorsTest)
#include "PdfAnchorsTest.moc"
