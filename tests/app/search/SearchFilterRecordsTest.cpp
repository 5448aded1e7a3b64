// Equality of the filter records: exact texts, order kept.
#include "AppTest.h"

#include "app/search/SearchFilterRecords.h"

using namespace kiv_app;

// Needed for the QTest data columns of these two types.
Q_DECLARE_METATYPE(FilterSetGroups)
Q_DECLARE_METATYPE(SearchFilter)

class SearchFilterRecordsTest : public QObject {
  Q_OBJECT

 private slots:
  void groupsCompareItemByItem_data() {
    QTest::addColumn<FilterSetGroups>("other");
    QTest::addColumn<bool>("equal");
    const FilterSetItem cpp{"cpp", "C++", {"*.cpp", "*.h"}};
    // The rows after this one each change a single thing against the record built in the test, so
    // a failure names the part that was compared wrongly.
    QTest::newRow("the same") << FilterSetGroups{{cpp}, {}, {}, {}} << true;
    QTest::newRow("id in other case") << FilterSetGroups{{{"CPP", "C++", {"*.cpp", "*.h"}}}, {}, {}, {}} << false;
    QTest::newRow("title in other case") << FilterSetGroups{{{"cpp", "c++", {"*.cpp", "*.h"}}}, {}, {}, {}}
                                         << false;
    QTest::newRow("patterns in other order") << FilterSetGroups{{{"cpp", "C++", {"*.h", "*.cpp"}}}, {}, {}, {}}
                                             << false;
    // The item itself is equal; its place in another of the four lists makes the difference.
    QTest::newRow("in another group") << FilterSetGroups{{}, {cpp}, {}, {}} << false;
    // Repeated items count, so one "cpp" does not equal two.
    QTest::newRow("one more item") << FilterSetGroups{{cpp, cpp}, {}, {}, {}} << false;
  }
  void groupsCompareItemByItem() {
    QFETCH(FilterSetGroups, other);
    QFETCH(bool, equal);
    const FilterSetGroups groups{{{"cpp", "C++", {"*.cpp", "*.h"}}}, {}, {}, {}};
    QCOMPARE(groups == other, equal);
    // Compared both ways round, so an operator that looks only at its left side's items cannot
    // pass.
    QCOMPARE(other == groups, equal);
  }

  void filtersCompareListByList_data() {
    QTest::addColumn<SearchFilter>("other");
    QTest::addColumn<bool>("equal");
    QTest::newRow("the same") << SearchFilter{{"cpp"}, {"*.txt", "*.md"}, {}, {}} << true;
    QTest::newRow("set in other case") << SearchFilter{{"Cpp"}, {"*.txt", "*.md"}, {}, {}} << false;
    QTest::newRow("patterns in other order") << SearchFilter{{"cpp"}, {"*.md", "*.txt"}, {}, {}} << false;
    // The same id moves from the first list, the included sets, to the third, the excluded ones.
    QTest::newRow("excluded, not included") << SearchFilter{{}, {"*.txt", "*.md"}, {"cpp"}, {}} << false;
  }
  void filtersCompareListByList() {
    QFETCH(SearchFilter, other);
    QFETCH(bool, equal);
    const SearchFilter filter{{"cpp"}, {"*.txt", "*.md"}, {}, {}};
    QCOMPARE(filter == other, equal);
    QVERIFY(!filter.is_empty());
  }

  void anEmptyFilterFiltersNothing() {
    QVERIFY(SearchFilter().is_empty());
    // One entry in the last list is enough to make a filter non-empty.
    QVERIFY(!SearchFilter({{}, {}, {}, {"*.log"}}).is_empty());
  }
};

KIV_APP_TEST_MAIN(SearchFilterRecordsTest)
#include "SearchFilterRecordsTest.moc"
