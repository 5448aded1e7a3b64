/*
 * Checks how the letter case of a matched text is carried over to its replacement, one table row
 * at a time. The pattern is read from the ASCII letters of the match and put on the ASCII letters
 * of the replacement, while other bytes pass through unchanged. A match with mixed case or without
 * ASCII letters leaves the replacement as it was written.
 */
#include <string>

#include "AppTest.h"
#include "app/find/CasePattern.h"

class CasePatternTest : public QObject {
  Q_OBJECT

 private slots:
  void replacementTakesTheMatchedCase_data() {
    QTest::addColumn<QByteArray>("matched");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("all capitals") << QByteArray("HELLO") << QByteArray("world") << QByteArray("WORLD");
    // A single capital fits both "all capitals" and "capitalised"; the first wins, so "bc" becomes
    // "BC" and not "Bc".
    QTest::newRow("one capital is all capitals") << QByteArray("A") << QByteArray("bc") << QByteArray("BC");
    QTest::newRow("capitalised") << QByteArray("Hello") << QByteArray("wORLD") << QByteArray("World");
    // The capital goes to the first letter, not the first character, and later words stay in lower
    // case.
    QTest::newRow("capitalised after a digit") << QByteArray("Hello") << QByteArray("1st place")
                                               << QByteArray("1St place");
    QTest::newRow("lower case") << QByteArray("hello") << QByteArray("World") << QByteArray("world");
    QTest::newRow("mixed") << QByteArray("HeLLo") << QByteArray("world") << QByteArray("world");
    // The second capital, in "World", breaks the capitalised pattern, so this counts as mixed
    // case.
    QTest::newRow("two capitalised words") << QByteArray("Hello World") << QByteArray("foo bar")
                                           << QByteArray("foo bar");
    QTest::newRow("no letters") << QByteArray("123") << QByteArray("Abc") << QByteArray("Abc");
    QTest::newRow("empty") << QByteArray("") << QByteArray("Abc") << QByteArray("Abc");
    QTest::newRow("Cyrillic letters only") << QByteArray("ПРИВЕТ") << QByteArray("mIxEd")
                                           << QByteArray("mIxEd");
    // Letters of several UTF-8 bytes must stay whole; changing one of their bytes alone would give
    // a different or broken character.
    QTest::newRow("capitals keep Cyrillic") << QByteArray("HELLO") << QByteArray("мир and ÿ")
                                            << QByteArray("мир AND ÿ");
    QTest::newRow("capitalised skips Cyrillic") << QByteArray("Hello") << QByteArray("мир WIDE")
                                                << QByteArray("мир Wide");
    QTest::newRow("lower keeps Cyrillic") << QByteArray("hello") << QByteArray("МИР Ok")
                                          << QByteArray("МИР ok");
  }
  void replacementTakesTheMatchedCase() {
    QFETCH(QByteArray, matched);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    const std::string result = kiv_app::apply_case_pattern(matched.toStdString(), replacement.toStdString());
    QCOMPARE(QByteArray::fromStdString(result), expected);
  }
};

KIV_APP_TEST_MAIN(CasePatternTest)
#include "CasePatternTest.moc"
