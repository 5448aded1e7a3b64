/*
 * Runs single operations on a zoom model and checks the stored zoom and fit together with the
 * exact signals they cause. Each table row gives a start state, an operation held as a function,
 * the expected end state and the expected lists of signals. The model keeps the zoom between 50
 * and 400 and reports a change only when the pair of zoom and fit differs from before. A fit
 * request is a separate signal, and the percentage that answers it comes back through its own
 * setter.
 */
#include <QSignalSpy>
#include <functional>

#include "AppTest.h"
#include "app/viewers/ZoomModel.h"

using kiv_app::FitMode;
using kiv_app::ZoomModel;

using Operation = std::function<void(ZoomModel&)>;
// (zoom, fit) of each changed signal; the mode of each fitRequested.
using Changes = QList<QPair<int, int>>;
using Requests = QList<int>;
// Test columns are stored as variants, so the function type has to be known to the meta type
// system before it can be a column.
Q_DECLARE_METATYPE(Operation)

class ZoomModelTest : public QObject {
  Q_OBJECT

 private slots:
  void startsAtActualSizeWithoutFit() {
    ZoomModel model;
    QCOMPARE(model.zoom(), 100);
    QCOMPARE(model.fit(), FitMode::None);
  }

  // Columns hold the fit as an int, the same form in which the signal lists below are compared.
  void operationsStoreAndReport_data() {
    QTest::addColumn<int>("start_zoom");
    QTest::addColumn<int>("start_fit");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("fit");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<Requests>("requests");

    const int none = int(FitMode::None);
    const int width = int(FitMode::Width);
    const int page = int(FitMode::Page);
    // A value streamed into a row must have exactly the column's type, so the lambdas are stored
    // as an Operation first; a bare lambda would not match.
    const Operation up = [](ZoomModel& m) { m.step_up(); };
    const Operation down = [](ZoomModel& m) { m.step_down(); };
    // These helpers capture their argument by value, because the operation runs long after the
    // helper has returned.
    auto wheel = [](int notches) { return Operation([notches](ZoomModel& m) { m.apply_wheel(notches); }); };
    auto zoom_to = [](int percent) { return Operation([percent](ZoomModel& m) { m.set_zoom(percent); }); };
    auto fit_to = [](FitMode mode) { return Operation([mode](ZoomModel& m) { m.request_fit(mode); }); };
    auto fit_percent = [](int percent) {
      return Operation([percent](ZoomModel& m) { m.set_fit_percent(percent); });
    };

    // A step goes to the next multiple of ten and does not simply add ten: both 100 and 105 become
    // 110.
    QTest::newRow("step up 100") << 100 << none << up << 110 << none << Changes{{110, none}} << Requests{};
    QTest::newRow("step up 105") << 105 << none << up << 110 << none << Changes{{110, none}} << Requests{};
    QTest::newRow("step up 395") << 395 << none << up << 400 << none << Changes{{400, none}} << Requests{};
    QTest::newRow("step up at 400") << 400 << none << up << 400 << none << Changes{} << Requests{};
    // The zoom cannot rise past 400, but the step still ends the fit. The pair has changed, so one
    // signal is due, while the row before it expects none.
    QTest::newRow("step up at 400 leaves fit")
        << 400 << width << up << 400 << none << Changes{{400, none}} << Requests{};
    // Downwards the same rule gives 100 for 101 and 50 for 55.
    QTest::newRow("step down 100") << 100 << none << down << 90 << none << Changes{{90, none}} << Requests{};
    QTest::newRow("step down 101") << 101 << none << down << 100 << none << Changes{{100, none}} << Requests{};
    QTest::newRow("step down 55") << 55 << none << down << 50 << none << Changes{{50, none}} << Requests{};
    QTest::newRow("step down at 50") << 50 << none << down << 50 << none << Changes{} << Requests{};
    // A wheel notch is five percent of the current zoom, not five points: 100 becomes 105, and 50
    // becomes 52.5, which is rounded to 53.
    QTest::newRow("wheel +1") << 100 << none << wheel(1) << 105 << none << Changes{{105, none}} << Requests{};
    QTest::newRow("wheel -1") << 100 << none << wheel(-1) << 95 << none << Changes{{95, none}} << Requests{};
    QTest::newRow("wheel +3 clamps") << 390 << none << wheel(3) << 400 << none << Changes{{400, none}}
                                     << Requests{};
    // One notch down from 50 would be 47.5; the limit brings it back to 50, so nothing has changed
    // and no signal comes.
    QTest::newRow("wheel -1 at 50") << 50 << none << wheel(-1) << 50 << none << Changes{} << Requests{};
    QTest::newRow("wheel half rounds up")
        << 50 << none << wheel(1) << 53 << none << Changes{{53, none}} << Requests{};
    // Zero notches must leave even the fit alone, unlike a step or a real turn of the wheel.
    QTest::newRow("wheel zero") << 120 << width << wheel(0) << 120 << width << Changes{} << Requests{};
    // The huge count checks that an extreme intermediate result ends at the limit and does not
    // overflow.
    QTest::newRow("wheel huge count") << 100 << none << wheel(100000) << 400 << none << Changes{{400, none}}
                                      << Requests{};
    QTest::newRow("set zoom below") << 100 << none << zoom_to(10) << 50 << none << Changes{{50, none}}
                                    << Requests{};
    QTest::newRow("set zoom above") << 100 << none << zoom_to(1000) << 400 << none << Changes{{400, none}}
                                    << Requests{};
    QTest::newRow("actual size leaves fit")
        << 100 << page << Operation([](ZoomModel& m) { m.actual_size(); }) << 100 << none
        << Changes{{100, none}} << Requests{};
    // The second request changes nothing in the stored pair, so there is one change, but it is
    // passed on again so that the fit can be worked out anew.
    QTest::newRow("fit width twice")
        << 100 << none << Operation([](ZoomModel& m) {
             m.request_fit(FitMode::Width);
             m.request_fit(FitMode::Width);
           })
        << 100 << width << Changes{{100, width}} << Requests{width, width};
    QTest::newRow("fit none at actual size") << 100 << none << fit_to(FitMode::None) << 100 << none << Changes{}
                                             << Requests{};
    // Leaving a fit this way returns to 100 and does not keep the fitted 80. No fit is asked for,
    // since there is none to compute.
    QTest::newRow("fit none from page") << 80 << page << fit_to(FitMode::None) << 100 << none
                                        << Changes{{100, none}} << Requests{};
    // A fit percentage counts only while a fit is set. With one set, it changes the zoom and keeps
    // the mode, limited to the usual range.
    QTest::newRow("fit percent without fit")
        << 100 << none << fit_percent(73) << 100 << none << Changes{} << Requests{};
    QTest::newRow("fit percent with page")
        << 100 << page << fit_percent(73) << 73 << page << Changes{{73, page}} << Requests{};
    QTest::newRow("fit percent clamps") << 100 << width << fit_percent(1000) << 400 << width
                                        << Changes{{400, width}} << Requests{};
  }
  void operationsStoreAndReport() {
    QFETCH(int, start_zoom);
    QFETCH(int, start_fit);
    QFETCH(Operation, operation);
    QFETCH(int, zoom);
    QFETCH(int, fit);
    QFETCH(Changes, changes);
    QFETCH(Requests, requests);

    ZoomModel model;
    // The start state is committed before the spies exist, so the signal it may cause is not
    // counted as the operation's.
    model.commit(start_zoom, FitMode(start_fit));
    QSignalSpy changed(&model, &ZoomModel::changed);
    QSignalSpy fit_requested(&model, &ZoomModel::fitRequested);
    operation(model);

    QCOMPARE(model.zoom(), zoom);
    QCOMPARE(int(model.fit()), fit);
    Changes emitted;
    for (const QList<QVariant>& args : changed)
      emitted.append({args.at(0).toInt(), int(args.at(1).value<FitMode>())});
    // Comparing the whole list checks the number, the order and the values of the signals at once.
    QCOMPARE(emitted, changes);
    Requests asked;
    for (const QList<QVariant>& args : fit_requested) asked.append(int(args.at(0).value<FitMode>()));
    QCOMPARE(asked, requests);
  }

  // Committing the pair the model starts with is silent. A new zoom and fit arrive together in one
  // signal, and the zoom is kept although a fit is set.
  void commitStoresThePairAsItIs() {
    ZoomModel model;
    QSignalSpy changed(&model, &ZoomModel::changed);
    model.commit(100, FitMode::None);
    QCOMPARE(changed.count(), 0);
    model.commit(180, FitMode::Page);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.zoom(), 180);
    QCOMPARE(model.fit(), FitMode::Page);
  }
};

KIV_APP_TEST_MAIN(ZoomModelTest)
#include "ZoomModelTest.moc"
