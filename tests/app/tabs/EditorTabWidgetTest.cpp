/*
 * Checks that an EditorTabWidget emits tabsChanged once for each tab added, inserted or removed,
 * and that a click on a close box in its bar only requests the close.
 */
#include <QSignalSpy>

#include "AppTest.h"
#include "app/tabs/EditorTabBar.h"
#include "app/tabs/EditorTabWidget.h"

using kiv_app::EditorTabBar;
using kiv_app::EditorTabWidget;

class EditorTabWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  void everyInsertionAndRemovalIsReported() {
    EditorTabWidget tabs;
    QVERIFY(qobject_cast<EditorTabBar*>(tabs.tabBar()));
    QVERIFY(tabs.documentMode());
    QVERIFY(!tabs.tabsClosable());
    QSignalSpy changes(&tabs, &EditorTabWidget::tabsChanged);
    // The count is read inside the signal: it is emitted after the change.
    QList<int> counts;
    connect(&tabs, &EditorTabWidget::tabsChanged, &tabs, [&] { counts << tabs.count(); });

    tabs.addTab(new QWidget, QStringLiteral("a.txt"));
    QCOMPARE(changes.count(), 1);
    tabs.insertTab(0, new QWidget, QStringLiteral("b.txt"));
    QCOMPARE(changes.count(), 2);
    // removeTab takes the page out without deleting it, so the pointer is fetched first and the
    // page is deleted here.
    QWidget* closed = tabs.widget(0);
    tabs.removeTab(0);
    delete closed;
    QCOMPARE(changes.count(), 3);
    QCOMPARE(counts, QList<int>({1, 2, 1}));
  }

  void barCloseRequestReachesTheWidgetOnce() {
    EditorTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("a.txt"));
    tabs.addTab(new QWidget, QStringLiteral("b.txt"));
    tabs.resize(600, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QSignalSpy requests(&tabs, &QTabWidget::tabCloseRequested);
    auto* bar = qobject_cast<EditorTabBar*>(tabs.tabBar());
    // close_rect needs a bar that has been laid out, hence the resize and the wait above. The
    // request carries index 0, and both tabs must stay.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->close_rect(0).center());
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), 0);
    QCOMPARE(tabs.count(), 2);
  }
};

KIV_APP_TEST_MAIN(EditorTabWidgetTest)
#include "EditorTabWidgetTest.moc"
