/*
 * Checks what a tab gets from the interface itself, using a bare tab and one that adds only a find
 * bar and a recovery capture. The tests cover the recovery id, the fallbacks between optional
 * operations, the table of signals and a help request delivered through the event loop. Each test
 * builds its own tabs on the stack and shows none of them, so no state passes from one test to the
 * next.
 */
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>

#include "AppTest.h"
#include "PlainTab.h"
#include "app/tabs/DocumentTab.h"

using kiv_app::DocumentTab;
using kiv_app::RecoveryCapture;

namespace {

using kiv_app_test::PlainTab;

// A tab with a find bar that counts how often it was opened and a capture
// of its own.
class FindingTab : public PlainTab {
 public:
  int finds = 0;
  void show_find() override { ++finds; }
  RecoveryCapture capture_recovery() const override {
    RecoveryCapture capture;
    capture.status = RecoveryCapture::Status::Ready;
    capture.record.kind = "text";
    capture.record.display_name = "notes";
    capture.record.patch = "KPH1";
    return capture;
  }
};

}  // namespace

class DocumentTabTest : public QObject {
  Q_OBJECT

 private slots:
  void recoveryIdsAreFreshLowerCaseUuids() {
    // Both tabs live at once, so their ids must differ between objects, not just between runs.
    const PlainTab first;
    const PlainTab second;
    QVERIFY(first.recovery_id != second.recovery_id);
    // The anchors and the lower-case classes also refuse braces and capitals.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const QString& id : {first.recovery_id, second.recovery_id})
      QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
    QVERIFY(first.title.isEmpty());
  }

  void baseOperationsFallBackOnTheirNeighbours() {
    PlainTab plain;
    QCOMPARE(plain.capture_recovery(), RecoveryCapture{});
    QCOMPARE(plain.capture_recovery_without_base(), RecoveryCapture{});
    // The bare tab has no find bar, so this call only has to return.
    plain.show_replace();

    FindingTab finding;
    finding.show_replace();
    // Replace fell through to the overridden find exactly once.
    QCOMPARE(finding.finds, 1);
    QCOMPARE(finding.capture_recovery_without_base(), finding.capture_recovery());
    QCOMPARE(finding.capture_recovery_without_base().status, RecoveryCapture::Status::Ready);
  }

  void metaObjectNamesTheInterfaceAndItsFourSignals() {
    PlainTab tab;
    QWidget* widget = &tab;
    // PlainTab has no Q_OBJECT of its own, so the cast from QWidget relies on the meta-object of
    // DocumentTab.
    QCOMPARE(qobject_cast<DocumentTab*>(widget), &tab);
    const QMetaObject& meta = DocumentTab::staticMetaObject;
    QCOMPARE(meta.className(), "kiv_app::DocumentTab");
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 4);
    const char* const signatures[] = {"dirtyChanged(bool)", "pathChanged()", "contentChanged()",
                                      "helpRequested(kiv_app::help::HelpTarget)"};
    for (int position = 0; position < 4; ++position) {
      const int index = meta.indexOfSignal(signatures[position]);
      QVERIFY2(index >= 0, signatures[position]);
      // Subtracting the inherited methods leaves 0 to 3, which pins the order of the signals as
      // well as their names.
      QCOMPARE(index - meta.methodOffset(), position);
    }
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
  }

  void helpRequestCrossesAQueuedConnection() {
    PlainTab tab;
    kiv_app::help::HelpTarget received;
    QObject receiver;
    connect(
        &tab, &DocumentTab::helpRequested, &receiver,
        [&received](const kiv_app::help::HelpTarget& target) { received = target; },
        Qt::QueuedConnection);
    // The queued call has not run yet when emit returns; QTRY_COMPARE runs the event loop until it
    // has.
    emit tab.helpRequested(kiv_app::help::kBigFileLink);
    QTRY_COMPARE(received, kiv_app::help::kBigFileLink);
  }
};

KIV_APP_TEST_MAIN(DocumentTabTest)
#include "DocumentTabTest.moc"
