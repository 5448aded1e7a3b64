// The Source Control panel: its list model, the rows' painting and clicks,
// the commit box, and the context menu of each kind of row.
#include "AppTest.h"
#include "PixelChecks.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/ChangeListModel.h"
#include "app/vcs/ChangeRowDelegate.h"
#include "app/vcs/SourceControlPanel.h"

namespace kiv_app {

namespace {

using kiv_app_test::count_near;
using kiv_app_test::over;

// A modified file staged and changed again, a deleted file, an untracked file.
QList<ChangeItem> sample_items() {
  // The last two numbers of an item are its staged and its unstaged status, and 0 means no change
  // on that side. So a.cpp (1, 1) gives a row in both groups, and the other two only in the
  // unstaged one.
  return {{"/r/src/a.cpp", "src/a.cpp", "a.cpp", "src", 1, 1},
          {"/r/gone.txt", "gone.txt", "gone.txt", "", 0, 3},
          {"/r/new.log", "new.log", "new.log", "", 0, 4}};
}

// Every signal of the panel as "name argument...", in emission order.
QStringList* record_signals(SourceControlPanel& panel) {
  // The log lives on the heap because the connected lambdas may run as long as the panel does. The
  // panel's destroyed signal frees it, so the returned pointer must not be read after the panel is
  // gone.
  auto* log = new QStringList;
  QObject::connect(&panel, &QObject::destroyed, [log] { delete log; });
  // Makes a slot for the signals that carry a single string. Only the pointer to the name is
  // captured, which is enough because each caller passes a string literal.
  const auto one = [log](const char* name) {
    return [log, name](const QString& path) { log->append(QStringLiteral("%1 %2").arg(QLatin1String(name), path)); };
  };
  // The axis is logged too, because the same path can be opened from either group: the tests
  // expect 1 from a staged row and 0 from an unstaged one.
  QObject::connect(&panel, &SourceControlPanel::openDiff, [log](const QString& path, int axis) {
    log->append(QStringLiteral("openDiff %1 %2").arg(path).arg(axis));
  });
  QObject::connect(&panel, &SourceControlPanel::stageFile, one("stageFile"));
  QObject::connect(&panel, &SourceControlPanel::unstageFile, one("unstageFile"));
  QObject::connect(&panel, &SourceControlPanel::discardFile, one("discardFile"));
  QObject::connect(&panel, &SourceControlPanel::ignoreFile, one("ignoreFile"));
  QObject::connect(&panel, &SourceControlPanel::commitRequested, one("commitRequested"));
  QObject::connect(&panel, &SourceControlPanel::stageAll, [log] { log->append(QStringLiteral("stageAll")); });
  QObject::connect(&panel, &SourceControlPanel::unstageAll, [log] { log->append(QStringLiteral("unstageAll")); });
  QObject::connect(&panel, &SourceControlPanel::discardAll, [log] { log->append(QStringLiteral("discardAll")); });
  return log;
}

}  // namespace

// The painting tests call the delegate directly on an image and read its pixels. The click and
// menu tests use a shown panel and compare the signals it emits with a list of strings.
class SourceControlPanelTest : public QObject {
  Q_OBJECT

  const ThemeTokens& tokens() const { return ThemeManager::instance().tokens(); }

  // One row painted by the delegate on a `width` x 28 image of the panel's colour.
  QImage paint_row(const PanelRow& row, bool hovered, int width = 320) {
    // The delegate gets its row as a model index, so a model holding just this row is built around
    // it. No view takes part, so the rectangle, font and state a view would supply are set by
    // hand.
    ChangeListModel model;
    model.set_rows({row});
    ChangeRowDelegate delegate;
    QImage image(width, 28, QImage::Format_ARGB32);
    // A new QImage has undefined contents. The fill also gives the known background against which
    // the blended hover colours are checked.
    image.fill(tokens().panel);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = QFont();
    // A size in pixels keeps the text the same size whatever the screen's resolution is.
    option.font.setPixelSize(13);
    option.state = QStyle::State_Enabled;
    if (hovered) option.state |= QStyle::State_MouseOver;
    delegate.paint(&painter, option, model.index(0));
    // Painting is finished before the image is handed out, not when the painter leaves scope.
    painter.end();
    return image;
  }

  // A shown panel with its signal log. The order of the members matters: the log is connected to
  // the panel made just before it, and both exist before the constructor body fills the panel, so
  // a signal emitted while filling it would appear in the log as well.
  struct Shown {
    std::unique_ptr<SourceControlPanel> panel = std::make_unique<SourceControlPanel>();
    QStringList* log = record_signals(*panel);
    Shown(const QList<ChangeItem>& items) {
      panel->resize(320, 480);
      panel->set_changes(items);
      panel->show();
    }
    // The rectangle is in the viewport's coordinates, which is why the clicks and menu events are
    // sent to the viewport and not to the list.
    QRect row_rect(int row) const { return panel->list()->visualRect(panel->model()->index(row)); }
    // Sends a press and a release at x, halfway down the row, so only x decides which part of the
    // row is hit.
    void release_at(int row, int x) const {
      QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, QPoint(x, row_rect(row).center().y()));
    }
  };

 private slots:
  void theModelAnswersItsRolesAndFlags() {
    ChangeListModel model;
    // The tester checks the model's own consistency while set_rows changes it, and in this mode
    // reports a violation as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_rows({{true, true, {}, {}, {}, 0, 2}, {false, true, "/r/a.c", "a.c", "src", 1, 0}});
    QCOMPARE(model.rowCount(model.index(0)), 2);
    const QModelIndex file = model.index(1);
    // Roles 257 to 263 are Qt::UserRole + 1 onwards and follow the order of PanelRow's fields:
    // header, staged, path, name, folder, status, count. The plain numbers pin that order, so
    // moving a role breaks this test.
    QCOMPARE(file.data(257).toBool(), false);
    QCOMPARE(file.data(258).toBool(), true);
    QCOMPARE(file.data(259).toString(), QStringLiteral("/r/a.c"));
    QCOMPARE(file.data(260).toString(), QStringLiteral("a.c"));
    QCOMPARE(file.data(261).toString(), QStringLiteral("src"));
    QCOMPARE(file.data(262).toInt(), 1);
    QCOMPARE(model.index(0).data(263).toInt(), 2);
    // The model has no display text, and 264, one past the last role, has no value either.
    QVERIFY(!file.data(Qt::DisplayRole).isValid());
    QVERIFY(!file.data(264).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());
    // A header can be used but not selected, a file row can be both, and an invalid index has no
    // flags at all.
    QCOMPARE(model.flags(model.index(0)), Qt::ItemIsEnabled);
    QCOMPARE(model.flags(file), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
  }

  void aFileChangedAfterStagingIsInBothGroupsWithItsTwoLetters() {
    SourceControlPanel panel;
    panel.set_changes(sample_items());
    const QList<PanelRow>& rows = panel.model()->rows();
    // Three items make six rows: the staged header, a.cpp, the changes header, then a.cpp,
    // gone.txt and new.log.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0], (PanelRow{true, true, {}, {}, {}, 0, 1}));
    QCOMPARE(rows[1], (PanelRow{false, true, "/r/src/a.cpp", "a.cpp", "src", 1, 0}));
    QCOMPARE(rows[2], (PanelRow{true, false, {}, {}, {}, 0, 3}));
    QCOMPARE(rows[3].abs_path, QStringLiteral("/r/src/a.cpp"));
    QCOMPARE(rows[4].status, 3);
    QCOMPARE(rows[5].status, 4);
    // The counts are of file rows, not of files: a.cpp is counted in each group, so three files
    // give 1 + 3 = 4.
    QCOMPARE(panel.staged_count(), 1);
    QCOMPARE(panel.unstaged_count(), 3);
    QCOMPARE(panel.change_count(), 4);
  }

  void theCommitNeedsSomethingStagedAndAMessage() {
    SourceControlPanel panel;
    QStringList* log = record_signals(panel);
    // The only change is unstaged, so there is nothing to commit and even the message box is
    // disabled.
    panel.set_changes({{"/r/a", "a", "a", "", 0, 1}});
    QCOMPARE(panel.model()->rows().first().staged, false);  // no STAGED CHANGES header
    QVERIFY(!panel.message_box()->isEnabled());
    QVERIFY(!panel.commit_button()->isEnabled());

    panel.set_changes(sample_items());
    QVERIFY(panel.message_box()->isEnabled());
    // A message of nothing but spaces and line breaks counts as empty. The shortcut is tried as
    // well as the button, because it must refuse such a message too.
    panel.message_box()->setPlainText(QStringLiteral("  \n \n"));
    QVERIFY(!panel.commit_button()->isEnabled());
    QTest::keyClick(panel.message_box(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(log->isEmpty());

    panel.message_box()->setPlainText(QStringLiteral("  Fix the thing \n"));
    QVERIFY(panel.commit_button()->isEnabled());
    // The keypad's Enter and the button are two ways to the same signal, hence two equal entries.
    // The signal carries the message with the surrounding white space removed.
    QTest::keyClick(panel.message_box(), Qt::Key_Enter, Qt::ControlModifier);
    QTest::mouseClick(panel.commit_button(), Qt::LeftButton);
    QCOMPARE(*log, (QStringList{"commitRequested Fix the thing", "commitRequested Fix the thing"}));
    // The box keeps the message, and Ctrl+Return put no line break in it.
    QCOMPARE(panel.message_box()->toPlainText(), QStringLiteral("  Fix the thing \n"));

    // The empty state also drops the changes, so the count returns to 0 and the commit controls
    // are disabled although a message is still in the box.
    panel.set_empty_state(QStringLiteral("No changes"));
    QVERIFY(!panel.message_box()->isEnabled());
    QVERIFY(!panel.commit_button()->isEnabled());
    // This panel is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the widget itself was hidden.
    QVERIFY(panel.list()->isHidden());
    QVERIFY(!panel.empty_label()->isHidden());
    QCOMPARE(panel.empty_label()->text(), QStringLiteral("No changes"));
    QCOMPARE(panel.change_count(), 0);
  }

  void thePlaceholderNamesTheBranchOrMain() {
    SourceControlPanel panel;
    QCOMPARE(panel.message_box()->placeholderText(), QStringLiteral("Message (Ctrl+Enter to commit on main)"));
    panel.set_branch(QStringLiteral("topic"));
    QCOMPARE(panel.message_box()->placeholderText(), QStringLiteral("Message (Ctrl+Enter to commit on topic)"));
    // An empty branch name falls back to main, as does a panel that was never given one.
    panel.set_branch(QString());
    QCOMPARE(panel.branch(), QStringLiteral("main"));
    QCOMPARE(panel.message_box()->placeholderText(), QStringLiteral("Message (Ctrl+Enter to commit on main)"));
  }

  // The box shows its placeholder already when the branch comes in; the
  // new text must reach the screen too, not only the property: the whole
  // box is painted again, not only the caret's strip.
  void aNewBranchRepaintsTheShownPlaceholder() {
    // Adds up the regions of the paint events that reach the watched widget. Returning false lets
    // each event go on, so the widget still paints itself.
    struct PaintRecorder : QObject {
      QRegion painted;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
      }
    };
    SourceControlPanel panel;
    panel.resize(300, 400);
    panel.show();
    // The window must be exposed before its widgets get paint events, and the box must have the
    // focus for its caret to be drawn.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.activateWindow();
    panel.message_box()->setFocus();
    QTRY_VERIFY(panel.message_box()->hasFocus());
    QWidget* viewport = panel.message_box()->viewport();
    PaintRecorder recorder;
    // Installed only now, so that the paints caused by showing and focusing the box do not count
    // for the new branch.
    viewport->installEventFilter(&recorder);
    panel.set_branch(QStringLiteral("topic"));
    // The region may be covered by several events, so the test waits until nothing of the viewport
    // is left unpainted. The caret's strip alone would leave a remainder.
    QTRY_VERIFY((QRegion(viewport->rect()) - recorder.painted).isEmpty());
  }

  void aReleaseOnAFileRowsButtonStagesElsewhereItOpensTheDiff() {
    Shown shown(sample_items());
    // All rows share one right edge. Thirty pixels in from it is on the button, while x = 40 is on
    // the row's text.
    const int right = shown.row_rect(1).right();
    shown.release_at(1, right - 30);  // staged a.cpp
    shown.release_at(3, right - 30);  // unstaged a.cpp
    shown.release_at(1, 40);
    shown.release_at(4, 40);
    QCOMPARE(*shown.log, (QStringList{"unstageFile /r/src/a.cpp", "stageFile /r/src/a.cpp",
                                      "openDiff /r/src/a.cpp 1", "openDiff /r/gone.txt 0"}));
    shown.log->clear();
    // The right button on the same spot must neither stage nor open anything.
    QTest::mouseClick(shown.panel->list()->viewport(), Qt::RightButton, {},
                      QPoint(right - 30, shown.row_rect(4).center().y()));
    QVERIFY(shown.log->isEmpty());
  }

  void aHeadersButtonStagesOrUnstagesAllAndTheRestOfItDoesNothing() {
    Shown shown(sample_items());
    const int right = shown.row_rect(0).right();
    shown.release_at(0, right - 30);
    shown.release_at(2, right - 30);
    shown.release_at(0, 40);
    // Ten pixels from the edge is beside the button, so this click adds nothing to the log, and
    // neither does the one at x = 40.
    shown.release_at(2, right - 10);
    QCOMPARE(*shown.log, (QStringList{"unstageAll", "stageAll"}));
  }

  // The row numbers refer to the six rows made from sample_items(). The n-th string of the last
  // column is the signal expected after choosing the n-th entry.
  void theContextMenuOffersWhatTheRowAllows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("emitted");  // choosing each entry in turn
    QTest::newRow("staged header") << 0 << QStringList{"Unstage All"} << QStringList{"unstageAll"};
    QTest::newRow("staged file") << 1 << QStringList{"Unstage Changes", "Open Changes"}
                                 << QStringList{"unstageFile /r/src/a.cpp", "openDiff /r/src/a.cpp 1"};
    QTest::newRow("changes header") << 2 << QStringList{"Stage All", "Discard All Changes"}
                                    << QStringList{"stageAll", "discardAll"};
    QTest::newRow("modified file") << 3 << QStringList{"Stage Changes", "Discard Changes", "Open Changes"}
                                   << QStringList{"stageFile /r/src/a.cpp", "discardFile /r/src/a.cpp",
                                                  "openDiff /r/src/a.cpp 0"};
    // An untracked file is offered the ignore entry in the place where a modified one has discard.
    QTest::newRow("untracked file") << 5 << QStringList{"Stage Changes", "Add to .gitignore", "Open Changes"}
                                    << QStringList{"stageFile /r/new.log", "ignoreFile /r/new.log",
                                                   "openDiff /r/new.log 0"};
  }
  void theContextMenuOffersWhatTheRowAllows() {
    QFETCH(int, row);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, emitted);
    Shown shown(sample_items());
    const QPoint point = shown.row_rect(row).center();
    QWidget* viewport = shown.panel->list()->viewport();
    QPoint shown_at;
    // The menu is opened once for each entry, and its full list of texts is compared each time.
    // The signals gather in the log over all rounds and are compared after the loop.
    for (int choice = 0; choice < entries.size(); ++choice) {
      QStringList offered;
      // The answerer stands in for the user: it notes the entries and the position, then returns
      // the chosen action. value() gives null instead of failing when the menu is shorter than
      // expected.
      modal::set_menu_answerer([&](QMenu& menu, const QPoint& at) {
        for (QAction* action : menu.actions()) offered << action->text();
        shown_at = at;
        return menu.actions().value(choice);
      });
      QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
      QApplication::sendEvent(viewport, &event);
      QCOMPARE(offered, entries);
    }
    // The test's own answerer refers to local variables, so it is replaced before they go out of
    // scope. A menu opened by the last event below would go to unanswered_menu.
    modal::set_menu_answerer(&kiv_app_test::unanswered_menu);
    QCOMPARE(*shown.log, emitted);
    QCOMPARE(shown_at, viewport->mapToGlobal(point));

    // Below the last row there is no menu.
    const QPoint past_the_rows(10, 470);
    QContextMenuEvent below(QContextMenuEvent::Mouse, past_the_rows, viewport->mapToGlobal(past_the_rows));
    QApplication::sendEvent(viewport, &below);
  }

  void rowsArePaintedInTheirThemeColours() {
    // The two points near opposite corners show that the header's background spans the row.
    const QImage header = paint_row({true, true, {}, {}, {}, 0, 2}, false);
    QCOMPARE(header.pixelColor(5, 2), tokens().chrome2);
    QCOMPARE(header.pixelColor(300, 25), tokens().chrome2);

    // Each letter must show its own colour and none of the other one, so a swapped pair fails on
    // both checks. Status 3 shares the add colour with status 4.
    const struct {
      int status;
      QColor ink;
      QColor other;
    } letters[] = {{1, tokens().warn, tokens().add}, {4, tokens().add, tokens().warn}, {3, tokens().add, tokens().warn}};
    for (const auto& letter : letters) {
      const QImage row = paint_row({false, false, "/r/x.txt", "x.txt", "", letter.status, 0}, false);
      // The letter's place is measured from the right edge, x = 319: from 319 - 22 = 297 to 319 -
      // 7 = 312.
      const QRect letter_area(QPoint(320 - 1 - 22, 0), QPoint(320 - 1 - 7, 27));
      QVERIFY2(count_near(row, letter_area, letter.ink, 8) > 0, qPrintable(QString::number(letter.status)));
      QCOMPARE(count_near(row, letter_area, letter.other, 8), 0);
    }

    const QImage hovered = paint_row({false, false, "/r/x.txt", "x.txt", "", 1, 0}, true);
    // A hovered row has an accent bar two pixels wide, at x = 0 and 1, and the dim accent from x =
    // 2 on. Both are compared after blending over the panel's colour.
    QCOMPARE(hovered.pixelColor(0, 14), over(tokens().accent, tokens().panel));
    QCOMPARE(hovered.pixelColor(1, 14), over(tokens().accent, tokens().panel));
    const QColor lit = over(tokens().accentDim, tokens().panel);
    QCOMPARE(hovered.pixelColor(2, 2), lit);
    QCOMPARE(hovered.pixelColor(200, 2), lit);
    const QImage plain = paint_row({false, false, "/r/x.txt", "x.txt", "", 1, 0}, false);
    QCOMPARE(plain.pixelColor(0, 14), tokens().panel);
  }

  void aLongFolderIsElidedClearOfTheLetterAndTheButton() {
    const QString folder = QStringLiteral("very/long/folder/path/that/never/fits/into/the/row/at/all");
    const QImage row = paint_row({false, false, "/r/x.txt", "x.txt", folder, 1, 0}, true);
    // With a width of 320 this is 319: the folder's text may appear from x = 60 to 269, and the
    // last fifty columns, 270 to 319, must be free of its colour.
    const int right = row.width() - 1;
    // Hovered, the button is drawn in the add colour: textFaint is the folder's only.
    QVERIFY(count_near(row, QRect(QPoint(60, 0), QPoint(right - 50, 27)), tokens().textFaint, 16) > 0);
    QCOMPARE(count_near(row, QRect(QPoint(right - 49, 0), QPoint(right, 27)), tokens().textFaint, 16), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::SourceControlPanelTest)
#include "SourceControlPanelTest.moc"
