/*
 * Pins the article and anchor behind each named help target and checks how a target is attached to
 * an object. set_context stores slug and anchor as a string pair in the dynamic property
 * kivHelpContext, which the tests read back by name. The articles themselves are not loaded here.
 */
#include <QVariant>

#include "AppTest.h"
#include "app/help/HelpTarget.h"

using kiv_app::help::HelpTarget;

// Makes the pointer usable as a test data column. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(const HelpTarget*)

class HelpTargetTest : public QObject {
  Q_OBJECT

 private slots:
  void namedTargetsLeadToTheirArticles_data() {
    QTest::addColumn<const HelpTarget*>("target");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("find") << &kiv_app::help::kFindLink << "20-search/find-replace"
                          << "";
    QTest::newRow("big file") << &kiv_app::help::kBigFileLink << "40-large-files/large-files"
                              << "disabled-features";
    QTest::newRow("large files") << &kiv_app::help::kLargeFilesLink << "40-large-files/large-files"
                                 << "";
    QTest::newRow("external change")
        << &kiv_app::help::kExternalChangeLink << "30-files/unsaved-changes-external-changes"
        << "external-changes";
    QTest::newRow("recovery") << &kiv_app::help::kRecoveryLink
                              << "30-files/unsaved-changes-external-changes"
                              << "changed-meanwhile";
  }
  void namedTargetsLeadToTheirArticles() {
    QFETCH(const HelpTarget*, target);
    QFETCH(QString, slug);
    QFETCH(QString, anchor);
    QCOMPARE(target->slug, slug);
    QCOMPARE(target->anchor, anchor);
  }

  void contextIsTheSlugAndAnchorPair() {
    QObject object;
    kiv_app::help::set_context(&object, kiv_app::help::kBigFileLink);
    QCOMPARE(object.property("kivHelpContext").toStringList(),
             QStringList({"40-large-files/large-files", "disabled-features"}));
    // A second call on the same object must replace the pair, and an empty anchor still keeps its
    // place as the second string.
    kiv_app::help::set_context(&object, kiv_app::help::kFindLink);
    QCOMPARE(object.property("kivHelpContext").toStringList(),
             QStringList({"20-search/find-replace", ""}));
  }

  void emptySlugRemovesTheContextWhateverTheAnchor() {
    QObject object;
    // Sets a context first, so that the next call has something to remove.
    kiv_app::help::set_context(&object, kiv_app::help::kFindLink);
    // Without a slug there is no article for the anchor to belong to, so the pair is dropped as a
    // whole.
    kiv_app::help::set_context(&object, HelpTarget{{}, QStringLiteral("external-changes")});
    QVERIFY(!object.property("kivHelpContext").isValid());
    QVERIFY(!object.dynamicPropertyNames().contains("kivHelpContext"));
  }
};

KIV_APP_TEST_MAIN(HelpTargetTest)
#include "HelpTargetTest.moc"
