/*
 * Runs FindHistory::push on lists held by the test, which it edits in place with the newest entry
 * first, and then on the one shared instance. That instance outlives a test function, so entries
 * pushed into it stay for later code in the same run.
 */
#include "AppTest.h"
#include "app/find/FindHistory.h"

using kiv_app::FindHistory;

class FindHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void pushKeepsOneCopyNewestFirst() {
    QList<QString> list{"b", "a", "B"};
    FindHistory::push(list, QStringLiteral("a"));
    QCOMPARE(list, QList<QString>({"a", "b", "B"}));
    FindHistory::push(list, QString());
    QCOMPARE(list, QList<QString>({"a", "b", "B"}));
    // Entries match with case, so "A" is added beside "a" and does not replace it.
    FindHistory::push(list, QStringLiteral("A"));
    QCOMPARE(list, QList<QString>({"A", "a", "b", "B"}));
  }

  void theOldestEntryDropsBeyondTheLimit() {
    QList<QString> list;
    for (int i = 0; i < FindHistory::kMaxEntries; ++i) FindHistory::push(list, QString::number(i));
    QCOMPARE(list.size(), 64);
    // Pushing an entry already there drops nothing.
    FindHistory::push(list, QStringLiteral("0"));
    QCOMPARE(list.size(), 64);
    QCOMPARE(list.last(), QStringLiteral("1"));
    // The list now runs from "0" at the front to "1" at the back, so the 65th entry pushes out
    // "1".
    FindHistory::push(list, QStringLiteral("new"));
    QCOMPARE(list.size(), 64);
    QCOMPARE(list.first(), QStringLiteral("new"));
    QCOMPARE(list.last(), QStringLiteral("2"));
  }

  void everyBarSharesOneHistory() {
    QCOMPARE(&FindHistory::instance(), &FindHistory::instance());
    FindHistory::push(FindHistory::instance().needles, QStringLiteral("x"));
    QCOMPARE(FindHistory::instance().needles, QList<QString>({"x"}));
    QVERIFY(FindHistory::instance().replacements.isEmpty());
  }
};

KIV_APP_TEST_MAIN(FindHistoryTest)
#include "FindHistoryTest.moc"
