// The history popup: its rows, the current row through refills, keys and
// clicks, and its size and place under the anchor.
#include "AppTest.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

#include "app/search/SearchHistoryMenu.h"

using namespace kiv_app;
using search_history::Entry;

using Entries = QList<Entry>;

namespace {

// Numbers the queries from 0, so `entries[n]` is the entry that row n shows. Only the query is
// given and the option flags keep their defaults.
Entries numbered(int count) {
  Entries list;
  for (int index = 0; index < count; ++index) list.append({QStringLiteral("query %1").arg(index)});
  return list;
}

}  // namespace

// Each case works on a fresh anchor and menu. The test plays the owner of the history: the menu
// only asks for a removal or a clearing by signal, and the test then changes its own list and
// hands it back through `set_entries`. Inner widgets are found by object name, so renaming one in
// the menu breaks these cases.
class SearchHistoryMenuTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> anchor_;
  // Declared after the anchor it is built with, so that member destruction also takes the menu
  // first.
  std::unique_ptr<SearchHistoryMenu> menu_;

  QListWidget* list() const { return menu_->findChild<QListWidget*>("historyMenuList"); }
  // The rows are widgets set on the list items, so their labels are children of the item widget
  // and not text of the item. `index` must be an existing row, as callers use the result
  // unchecked.
  QWidget* row(int index) const { return list()->itemWidget(list()->item(index)); }

  // The menu with `entries`, open under a 200-pixel anchor.
  void open(const Entries& entries, int anchor_width = 200) {
    // The size has to be settled before the popup opens, because the menu's width and place are
    // derived from the anchor.
    anchor_->setFixedSize(anchor_width, 24);
    menu_->set_entries(entries);
    menu_->popup_under(anchor_.get());
    // A failed check in a helper ends only the helper by default; the calling case still runs on.
    QVERIFY(menu_->isVisible());
  }

 private slots:
  void init() {
    anchor_ = std::make_unique<QWidget>();
    // Away from the screen's origin, so that a popup ignoring the anchor's position does not match
    // by chance.
    anchor_->move(40, 60);
    anchor_->show();
    menu_ = std::make_unique<SearchHistoryMenu>(anchor_.get());
  }
  void cleanup() {
    // Reverse order of `init`: the menu must not outlive the widget it was built with.
    menu_.reset();
    anchor_.reset();
  }

  void anEmptyHistoryShowsHeaderAndHintAndIgnoresKeys() {
    open({});
    QCOMPARE(menu_->findChild<QLabel*>("historyHeader")->text(), "RECENT SEARCHES");
    QCOMPARE(menu_->findChild<QToolButton*>("historyClear")->text(), "Clear");
    QVERIFY(!menu_->findChild<QLabel*>("historyHint")->text().isEmpty());
    // No rows add nothing to the height, which leaves the same 2 pixels that the size case adds to
    // the sum of its rows.
    QCOMPARE(list()->height(), 2);
    QSignalSpy chosen(menu_.get(), &SearchHistoryMenu::chosen);
    QSignalSpy removal(menu_.get(), &SearchHistoryMenu::removeRequested);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete, Qt::Key_Up, Qt::Key_Down})
      QTest::keyClick(menu_.get(), key);
    QVERIFY(menu_->isVisible());
    QCOMPARE(chosen.count() + removal.count(), 0);
    // -1 is Qt's value for no current row: the arrows must not make up a row in an empty list.
    QCOMPARE(list()->currentRow(), -1);
  }

  void rowsShowTheQueryAndTheOptionMarks_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("marks");  // empty: no marks label
    const QString sixty(60, 'q');
    QTest::newRow("60 units whole") << Entry{sixty} << sixty << QString();
    // The cut keeps the first 60 units and puts one ellipsis after them, so the 61st unit is
    // replaced and the text shown is again 61 units long.
    QTest::newRow("61 units cut") << Entry{sixty + "r"} << sixty + QChar(0x2026) << QString();
    QTest::newRow("case and regex") << Entry{"a", true, false, true} << "a" << "Aa .*";
    // The query looks like markup on purpose: a label left to detect its format could render it as
    // rich text and lose the characters.
    QTest::newRow("all three") << Entry{"<b>", true, true, true} << "<b>" << "Aa W .*";
    QTest::newRow("whole word") << Entry{"a", false, true, false} << "a" << "W";
  }
  void rowsShowTheQueryAndTheOptionMarks() {
    QFETCH(Entry, entry);
    QFETCH(QString, query);
    QFETCH(QString, marks);
    open({entry});
    const auto* shown = row(0)->findChild<QLabel*>("historyQuery");
    QCOMPARE(shown->text(), query);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    const auto* flags = row(0)->findChild<QLabel*>("historyFlags");
    // Without options the label must be absent altogether; an empty label would fail here.
    QCOMPARE(flags != nullptr, !marks.isEmpty());
    if (flags) QCOMPARE(flags->text(), marks);
    // Lets clicks on a row fall through to the list below. The click case sends its event straight
    // to the viewport, so it would not notice if this attribute were lost.
    QVERIFY(row(0)->testAttribute(Qt::WA_TransparentForMouseEvents));
  }

  // The theme names families that may not be installed, and a size of
  // 10.5 pixels that a style sheet cannot take as such.
  void queriesAreMonospaceAndTheHeaderIsSmall() {
    // One option is on because the marks label exists only then, and the loop below looks it up
    // unchecked.
    open({{"query", true, false, false}});
    for (const char* name : {"historyQuery", "historyFlags"}) {
      const QFontMetrics metrics(row(0)->findChild<QLabel*>(name)->font());
      // Equal advances for a narrow and a wide letter prove a monospace font, whichever installed
      // family was chosen.
      QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
    }
    // QFontInfo tells the font really in use, and its pixel size is a whole number, so 10.5 may
    // come out as 10 or 11.
    const QFontInfo header(menu_->findChild<QLabel*>("historyHeader")->font());
    QVERIFY2(header.pixelSize() >= 10 && header.pixelSize() <= 11, qPrintable(QString::number(header.pixelSize())));
  }

  void theCurrentRowKeepsItsPlaceThroughRefills() {
    Entries entries = numbered(5);
    open(entries);
    QCOMPARE(list()->currentRow(), 0);
    list()->setCurrentRow(4);
    QSignalSpy removal(menu_.get(), &SearchHistoryMenu::removeRequested);
    QTest::keyClick(menu_.get(), Qt::Key_Delete);
    QCOMPARE(removal.count(), 1);
    // The signal carries the entry of the current row. The menu stays open and waits for the
    // refill.
    QCOMPARE(removal.at(0).at(0).value<Entry>(), entries[4]);
    QVERIFY(menu_->isVisible());
    entries.removeLast();
    menu_->set_entries(entries);
    QCOMPARE(list()->count(), 4);
    // Row 4 no longer exists among rows 0 to 3, so the current row moves to the nearest one left,
    // the new last row.
    QCOMPARE(list()->currentRow(), 3);
    list()->setCurrentRow(1);
    menu_->set_entries(numbered(6));
    QCOMPARE(list()->currentRow(), 1);
  }

  void arrowsWrapAround() {
    open(numbered(3));
    // Opening makes row 0 current, so one step up has to land on row 2, the last of three.
    QTest::keyClick(menu_.get(), Qt::Key_Up);
    QCOMPARE(list()->currentRow(), 2);
    QTest::keyClick(menu_.get(), Qt::Key_Down);
    QCOMPARE(list()->currentRow(), 0);
    QTest::keyClick(menu_.get(), Qt::Key_Down);
    QCOMPARE(list()->currentRow(), 1);
    QTest::keyClick(menu_.get(), Qt::Key_Up);
    QCOMPARE(list()->currentRow(), 0);
  }

  void returnHidesBeforeChoosing() {
    const Entries entries = numbered(3);
    open(entries);
    list()->setCurrentRow(2);
    // Each handler takes the next number, so 1 and 2 give the order of the signals and 0 would
    // mean that one was never sent.
    int order = 0;
    int closed_at = 0;
    int chosen_at = 0;
    bool hidden_when_chosen = false;
    Entry picked;
    connect(menu_.get(), &SearchHistoryMenu::closed, this, [&] { closed_at = ++order; });
    connect(menu_.get(), &SearchHistoryMenu::chosen, this, [&](const Entry& entry) {
      chosen_at = ++order;
      // Must be read inside the handler: once the key click has returned, the menu is hidden
      // whichever came first.
      hidden_when_chosen = !menu_->isVisible();
      picked = entry;
    });
    QTest::keyClick(menu_.get(), Qt::Key_Return);
    QCOMPARE(closed_at, 1);
    QCOMPARE(chosen_at, 2);
    QVERIFY(hidden_when_chosen);
    QCOMPARE(picked, entries[2]);
  }

  void clicksChooseOrAskToClear() {
    const Entries entries = numbered(3);
    open(entries);
    QSignalSpy cleared(menu_.get(), &SearchHistoryMenu::clearRequested);
    QTest::mouseClick(menu_->findChild<QToolButton*>("historyClear"), Qt::LeftButton);
    QCOMPARE(cleared.count(), 1);
    QVERIFY(menu_->isVisible());

    QSignalSpy chosen(menu_.get(), &SearchHistoryMenu::chosen);
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    const QRect second = list()->visualItemRect(list()->item(1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<Entry>(), entries[1]);
    QVERIFY(!menu_->isVisible());
  }

  void escapeCloses() {
    open(numbered(2));
    QSignalSpy closed(menu_.get(), &SearchHistoryMenu::closed);
    QTest::keyClick(menu_.get(), Qt::Key_Escape);
    QVERIFY(!menu_->isVisible());
    QCOMPARE(closed.count(), 1);
  }

  void opensUnderTheAnchorAtLeast300Wide_data() {
    QTest::addColumn<int>("anchorWidth");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("capped");  // the rows are taller than the list may be
    QTest::newRow("narrow anchor") << 200 << 3 << 300 << false;
    QTest::newRow("wide anchor") << 420 << 3 << 420 << false;
    QTest::newRow("more rows than fit") << 200 << 40 << 300 << true;
  }
  void opensUnderTheAnchorAtLeast300Wide() {
    QFETCH(int, anchorWidth);
    QFETCH(int, rows);
    QFETCH(int, width);
    QFETCH(bool, capped);
    open(numbered(rows), anchorWidth);
    QCOMPARE(menu_->geometry().width(), width);
    // With the anchor 24 pixels high, the menu starts 26 pixels below the anchor's top, which
    // leaves a gap of 2.
    QCOMPARE(menu_->geometry().topLeft(), anchor_->mapToGlobal(QPoint(0, anchor_->height() + 2)));
    int sum = 0;
    for (int index = 0; index < rows; ++index) sum += list()->sizeHintForRow(index);
    QVERIFY(sum > 0);
    // Checks the data row itself: 40 rows must really exceed the limit and 3 must not, or the
    // height check below would test the wrong branch.
    QCOMPARE(sum > SearchHistoryMenu::kMaxListHeight, capped);
    // The limit is spelled out as a number, so a change of the constant has to be repeated here.
    QCOMPARE(list()->height(), capped ? 320 : sum + 2);
    QVERIFY(menu_->hasFocus());
  }
};

KIV_APP_TEST_MAIN(SearchHistoryMenuTest)
#include "SearchHistoryMenuTest.moc"
