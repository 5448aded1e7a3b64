/*
 * Checks the folding of text and the search built on it, against a small fixture help whose
 * contents the expected numbers depend on. Folding is tested on its own first, by examples and by
 * random strings, then search by the order of its hits, their match counts and their snippets.
 * Changing the fixture's text can shift counts and offsets expected here.
 */
#include <QRandomGenerator>

#include "AppTest.h"
#include "app/help/HelpResourceRoot.h"
#include "app/help/HelpSearch.h"

using namespace kiv_app::help;

class HelpSearchTest : public QObject {
  Q_OBJECT

  ScopedHelpResourceRoot root{QStringLiteral(":/help-fixture")};

 private slots:
  void fold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("io") << "Ёлка" << "елка";
    QTest::newRow("acute") << "CAFÉ" << "cafe";
    QTest::newRow("tilde") << "ñ" << "n";
    // These letters are not a base letter plus an accent in Unicode, so there is no mark to strip
    // and they stay as they are.
    QTest::newRow("no decomposition") << "ßæøł" << "ßæøł";
    QTest::newRow("caron and ogonek") << "Žąčęš" << "zaces";
    // The string's full lower case would be "i" and a combining dot.
    QTest::newRow("dotted capital I") << "İstanbul" << "istanbul";
    QTest::newRow("outside Latin") << "ДОМ 東京 Ω" << "дом 東京 ω";
  }
  void fold() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    // The qualified name is needed: inside the class, fold means this test method.
    QCOMPARE(kiv_app::help::fold(text), folded);
  }

  // Equal length is what lets an offset found in folded text hold in the original too. The dotted
  // capital I, U+0130, lies in the first range, and its full lower case would add a character.
  void foldKeepsTheLength() {
    // The fixed seed gives the same strings on each run, so a failure can be repeated.
    QRandomGenerator random(107);
    const std::pair<char16_t, char16_t> ranges[] = {{0x0020, 0x024F}, {0x0400, 0x04FF}, {0x4E00, 0x9FFF}};
    for (int round = 0; round < 1000; ++round) {
      QString text;
      const int length = random.bounded(1, 40);
      for (int i = 0; i < length; ++i) {
        const auto [low, high] = ranges[random.bounded(3)];
        // bounded leaves out its upper limit, hence the + 1 to include the last character of the
        // range. Lengths above run from 1 to 39 for the same reason.
        text += QChar(char16_t(random.bounded(int(low), int(high) + 1)));
      }
      QVERIFY2(kiv_app::help::fold(text).size() == text.size(), qPrintable(text));
    }
  }

  void search_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("slugs");
    QTest::addColumn<QList<int>>("matches");
    const QString finding = "10-search/finding";
    QTest::newRow("io folds to ie") << "en" << "Ёлка" << QStringList{finding} << QList<int>{1};
    QTest::newRow("io in Russian") << "ru" << "Ёлка" << QStringList{finding} << QList<int>{1};
    QTest::newRow("sharp s is no ss") << "en" << "strasse" << QStringList() << QList<int>();
    // Matches are counted without overlap: a run of four such letters gives 2, where overlapping
    // ones would give 3.
    QTest::newRow("no overlaps") << "en" << "aa" << QStringList{finding} << QList<int>{2};
    // A title match outranks any count in the text: the glossary comes first with 0 matches,
    // before an article with 2.
    QTest::newRow("title first") << "en" << "list" << QStringList{"99-reference/glossary", "00-basics/first-steps"}
                                 << QList<int>{0, 2};
    QTest::newRow("more matches first") << "en" << "caret" << QStringList{"00-basics/editing", finding}
                                        << QList<int>{3, 2};
    QTest::newRow("ties in contents order") << "en" << "shared" << QStringList{"00-basics/editing", finding}
                                            << QList<int>{1, 1};
    QTest::newRow("link target") << "en" << "glossary" << QStringList() << QList<int>();
    QTest::newRow("link text") << "en" << "linkword" << QStringList{finding} << QList<int>{1};
    QTest::newRow("table rule") << "en" << "sepword" << QStringList() << QList<int>();
    QTest::newRow("fence line") << "en" << "fenceword" << QStringList() << QList<int>();
    QTest::newRow("between fences") << "en" << "insidefence" << QStringList{finding} << QList<int>{1};
    // Five characters with the blanks, one without them; no hits are expected.
    QTest::newRow("one character") << "en" << "  q  " << QStringList() << QList<int>();
    // The query has 250 characters. Cut to 200 it is the repeated pair alone, which the fixture
    // holds once; with the 50 added letters it would not be found.
    QTest::newRow("cut to 200") << "en" << QString("zy").repeated(100) + QString(50, 'x') << QStringList{finding}
                                << QList<int>{1};
    QTest::newRow("unknown language") << "fr" << "caret" << QStringList() << QList<int>();
  }
  void search() {
    QFETCH(QString, lang);
    QFETCH(QString, query);
    QFETCH(QStringList, slugs);
    QFETCH(QList<int>, matches);
    QStringList found_slugs;
    QList<int> found_matches;
    for (const HelpHit& hit : kiv_app::help::search(lang, query)) {
      found_slugs << hit.slug;
      found_matches << hit.matches;
    }
    // Lists compare element by element, so the order of the hits is checked as well.
    QCOMPARE(found_slugs, slugs);
    QCOMPARE(found_matches, matches);
  }

  void hitCarriesTitleSectionAndSnippet() {
    const QList<HelpHit> list = kiv_app::help::search("en", "list");
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].title, "Word list");
    QCOMPARE(list[0].section, "3. Reference");
    // The first hit comes from its title, so it has no place in the text to quote: empty snippet,
    // position 0.
    QCOMPARE(list[0].snippet, "");
    QCOMPARE(list[0].position, 0);
    QCOMPARE(list[1].section, "1. Basics");
    QCOMPARE(list[1].snippet.back(), QChar(0x2026));
  }

  // The fixture's text holds "kqzw" at offset 40.
  void snippetStartsFortyCharactersBefore() {
    const QList<HelpHit> at40 = kiv_app::help::search("en", "kqz");
    QCOMPARE(at40.size(), 1);
    // Forty characters before offset 40 is the very start of the text, so nothing is cut in front
    // and no ellipsis appears there.
    QCOMPARE(at40[0].position, 40);
    QVERIFY2(at40[0].snippet.startsWith("Finding text abcdefghij"), qPrintable(at40[0].snippet));
    QVERIFY(at40[0].snippet.endsWith(QChar(0x2026)));

    const QList<HelpHit> at41 = kiv_app::help::search("en", "qzw");
    QCOMPARE(at41.size(), 1);
    // One further on, the snippet starts at offset 1: the F of "Finding" is lost and an ellipsis
    // marks the cut.
    QCOMPARE(at41[0].position, 41);
    QVERIFY2(at41[0].snippet.startsWith(QString(QChar(0x2026)) + "inding text"), qPrintable(at41[0].snippet));
    // 120 characters of text, simplified, between the two marks.
    QVERIFY(at41[0].snippet.size() <= 122);
  }
};

KIV_APP_TEST_MAIN(HelpSearchTest)
#include "HelpSearchTest.moc"
