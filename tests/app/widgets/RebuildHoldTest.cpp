// The rebuild guard: a visible widget paints nothing while held and is
// settled (deferred calls of its children, layouts) when the hold ends; a
// hidden one is left alone.
#include "AppTest.h"

#include "app/widgets/RebuildHold.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace kiv_app;

class RebuildHoldTest : public QObject {
  Q_OBJECT

 private slots:
  void visibleWidgetIsPausedThenSettled() {
    QWidget widget;
    auto* layout = new QVBoxLayout(&widget);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    bool called = false;
    QLabel* label = nullptr;
    {
      RebuildHold hold(&widget);
      QVERIFY(!widget.updatesEnabled());
      label = new QLabel(QStringLiteral("a much longer text than before"), &widget);
      layout->addWidget(label);
      QMetaObject::invokeMethod(label, [&called] { called = true; }, Qt::QueuedConnection);
    }
    QVERIFY(widget.updatesEnabled());
    QVERIFY(called);
    // The layout's queued show of its new child and its geometry are done.
    QVERIFY(label->isVisible());
    QCOMPARE(label->width(), layout->contentsRect().width());
  }

  void aRebuildWithAPendingRepaintPaintsOnce() {
    QWidget widget;
    auto* layout = new QVBoxLayout(&widget);
    widget.resize(300, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // One pass of the window's repaint may deliver more than one paint event.
    struct RepaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::UpdateRequest;
        return false;
      }
    } counter;
    widget.installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    widget.update();  // a repaint already asked for, as a theme change does
    {
      RebuildHold hold(&widget);
      for (int i = 0; i < 3; ++i) layout->addWidget(new QLabel(QStringLiteral("row"), &widget));
    }
    QTRY_COMPARE(counter.paints, 1);
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);
  }

  void hiddenOrFrozenWidgetIsLeftAlone() {
    QWidget hidden;
    bool called = false;
    {
      RebuildHold hold(&hidden);
      QVERIFY(hidden.updatesEnabled());
      QMetaObject::invokeMethod(new QWidget(&hidden), [&called] { called = true; }, Qt::QueuedConnection);
    }
    QVERIFY(!called);

    QWidget frozen;
    frozen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frozen));
    frozen.setUpdatesEnabled(false);
    { RebuildHold hold(&frozen); }
    QVERIFY(!frozen.updatesEnabled());  // its owner switched them off, its owner switches them on
  }
};

KIV_APP_TEST_MAIN(RebuildHoldTest)
#include "RebuildHoldTest.moc"
