// The file-set filter popup: its rows for a typed text, the marks of the
// filter, clicks, keys handed to the field, and its size and place.
#include "AppTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

#include "app/search/SearchFilterMenu.h"
#include "app/theme/ThemeManager.h"

using namespace kiv_app;

// Lets QTest::addColumn and QFETCH carry these types, which Qt does not know by itself.
Q_DECLARE_METATYPE(FilterSetItem)
Q_DECLARE_METATYPE(SearchFilter)

namespace {

// The last group is empty on purpose: kAllRows has no fourth heading, so a group without sets must
// add no row.
const FilterSetGroups kGroups{
    {{"cpp", "C++", {"*.cpp", "*.h"}}, {"py", "Python", {"*.py"}}},
    {{"config", "Configuration", {"*.json", "*.yaml"}}, {"docs", "Documentation", {"*.md"}}},
    {{"wordlists", "Word lists", {"*.dic"}}},
    {}};

const QStringList kAllRows{"LANGUAGES", "set:cpp",    "set:py", "PURPOSE", "set:config",
                           "set:docs",  "YOURS", "set:wordlists"};

// `count` language sets "lang0", "lang1", ...
FilterSetGroups many_sets(int count) {
  // Only the first group is filled, so the list is one heading followed by the sets, and "lang30"
  // sits in row 31.
  FilterSetGroups groups;
  for (int index = 0; index < count; ++index)
    groups.languages.append({QStringLiteral("lang%1").arg(index), QStringLiteral("Language %1").arg(index), {"*.x"}});
  return groups;
}

}  // namespace

// Each case, and each data row, gets a new field and menu from init, with kGroups loaded. The
// tests drive the menu through its setters or through mouse and key events, then read the result
// from the inner list widget and the emitted signals.
class SearchFilterMenuTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QLineEdit> field_;
  // Built on field_, so it must go first. Members are destroyed in reverse order, and cleanup
  // keeps the same order.
  std::unique_ptr<SearchFilterMenu> menu_;

  // Found by object name, so renaming the list in the menu makes this null.
  QListWidget* list() const { return menu_->findChild<QListWidget*>("filterMenuList"); }
  // Null for headings and for the Include or Exclude row, which have no label widget. The helpers
  // below use this to tell set rows from the others.
  QLabel* label(int row) const { return qobject_cast<QLabel*>(list()->itemWidget(list()->item(row))); }
  int row_of(const QString& id) const {
    for (int row = 0; row < list()->count(); ++row)
      if (list()->item(row)->data(Qt::UserRole).toString() == id && label(row)) return row;
    // No set row has this id.
    return -1;
  }
  // A set row as "set:<id>", any other row as its text.
  QStringList rows() const {
    QStringList rows;
    for (int row = 0; row < list()->count(); ++row)
      rows << (label(row) ? "set:" + list()->item(row)->data(Qt::UserRole).toString() : list()->item(row)->text());
    return rows;
  }

 private slots:
  void init() {
    field_ = std::make_unique<QLineEdit>();
    // 200 is narrower than the menu's least width of 260, which the geometry test relies on.
    field_->setFixedSize(200, 24);
    field_->move(30, 30);
    field_->show();
    menu_ = std::make_unique<SearchFilterMenu>(field_.get());
    // The receiver of keys is set apart from the constructor argument, so a test can replace one
    // and keep the other.
    menu_->set_key_target(field_.get());
    menu_->set_groups(kGroups);
  }
  void cleanup() {
    menu_.reset();
    field_.reset();
  }

  void rowsFollowTheTypedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing typed") << "" << kAllRows;
    QTest::newRow("spaces only") << "   " << kAllRows;
    // The name is empty, hence the two spaces before the dot. With nothing to match, every set
    // stays listed.
    QTest::newRow("an exclamation mark alone") << "!" << QStringList{"Exclude  · Enter"} + kAllRows;
    // The text after the mark is trimmed to "word", which matches "Word lists" in other case.
    // Headings of groups without a match disappear.
    QTest::newRow("exclude, trimmed") << "!  word " << QStringList{"Exclude word · Enter", "YOURS", "set:wordlists"};
    QTest::newRow("title in other case") << "CONF" << QStringList{"Include CONF · Enter", "PURPOSE", "set:config"};
    // The title "C++" does not contain "cpp", so the title alone would not find this set.
    QTest::newRow("by id") << "cpp" << QStringList{"Include cpp · Enter", "LANGUAGES", "set:cpp"};
    // The mark counts only as the very first character. Here the trimmed "!py" is ordinary text to
    // include, and it matches no set, not even "py".
    QTest::newRow("a mark after a space includes") << " !py" << QStringList{"Include !py · Enter"};
    QTest::newRow("nothing matches") << "*.rs" << QStringList{"Include *.rs · Enter"};
  }
  void rowsFollowTheTypedText() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    menu_->set_text(text);
    QCOMPARE(rows(), expected);
    for (int row = 0; row < list()->count(); ++row) {
      const QListWidgetItem* item = list()->item(row);
      // The typed text may itself be in capitals, so the dot is what rules out the Include or
      // Exclude row; set rows are ruled out by their label.
      const bool heading = item->text() == item->text().toUpper() && !label(row) && !item->text().contains("·");
      QCOMPARE(item->flags() == Qt::NoItemFlags, heading);
      // The label covers its row, so it has to let mouse events through to the list below.
      if (label(row)) QVERIFY(label(row)->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
  }

  void setRowsShowMarksAndEscapedTexts_data() {
    QTest::addColumn<FilterSetItem>("set");
    QTest::addColumn<SearchFilter>("filter");
    QTest::addColumn<QString>("html");
    // Colours are read from the current theme, so the expected markup does not depend on which
    // theme is active.
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const QString accent = tokens.accent.name();
    const QString text = tokens.text.name();
    const QString faint = tokens.textFaint.name();
    // The arg call with several values replaces all places in one pass, so a percent sign inside a
    // title or pattern would not be expanded again.
    const auto html = [&](const QString& color, const QString& shown, const QString& patterns) {
      return QStringLiteral("<span style='color:%1'>%2</span> <span style='color:%3; font-size:10px'>%4</span>")
          .arg(color, shown, faint, patterns);
    };
    // Two spaces that rich text keeps.
    const QString unmarked(2, QChar(0x00A0));
    const FilterSetItem cpp{"cpp", "C++", {"*.cpp", "*.h"}};
    QTest::newRow("neither") << cpp << SearchFilter{} << html(text, unmarked + "C++", "*.cpp, *.h");
    QTest::newRow("included") << cpp << SearchFilter{{"cpp"}, {}, {}, {}} << html(accent, "+ C++", "*.cpp, *.h");
    QTest::newRow("excluded") << cpp << SearchFilter{{}, {}, {"cpp"}, {}} << html(accent, "! C++", "*.cpp, *.h");
    // Inclusion wins when an id stands in both lists.
    QTest::newRow("both: included") << cpp << SearchFilter{{"cpp"}, {}, {"cpp"}, {}}
                                    << html(accent, "+ C++", "*.cpp, *.h");
    QTest::newRow("ids compare exactly") << cpp << SearchFilter{{"CPP"}, {}, {}, {}}
                                         << html(text, unmarked + "C++", "*.cpp, *.h");
    // 2 + 17 letters make 19 units, and 19 + 2 + 19 = 40 with the separator. At 40 the text is
    // already cut to its first 36 units plus the ellipsis, 37 in all.
    const QString nineteen = "*.abcdefghijklmnopq";
    const QString forty = nineteen + ", " + nineteen;
    QTest::newRow("patterns of 40 units") << FilterSetItem{"long", "Long", {nineteen, nineteen}} << SearchFilter{}
                                          << html(text, unmarked + "Long", forty.first(36) + "…");
    // Titles and patterns are shown as rich text, so unescaped they would be read as tags.
    QTest::newRow("markup in texts") << FilterSetItem{"b", "<b>bold</b> & co", {"<*>"}} << SearchFilter{}
                                     << html(text, unmarked + "&lt;b&gt;bold&lt;/b&gt; &amp; co", "&lt;*&gt;");
  }
  void setRowsShowMarksAndEscapedTexts() {
    QFETCH(FilterSetItem, set);
    QFETCH(SearchFilter, filter);
    QFETCH(QString, html);
    menu_->set_filter(filter);
    // row_html works for a set that is in no loaded group, such as "long". Loading the set
    // afterwards must give the same markup, which shows that set_groups keeps the filter.
    QCOMPARE(menu_->row_html(set), html);
    menu_->set_groups({{set}, {}, {}, {}});
    // Row 0 is the heading of the first group.
    QCOMPARE(label(1)->text(), html);
    QCOMPARE(label(1)->textFormat(), Qt::RichText);
  }

  void aNewFilterKeepsTheRowsAndTheScrollPosition() {
    menu_->set_groups(many_sets(60));
    menu_->popup_under(field_.get());
    QScrollBar* bar = list()->verticalScrollBar();
    // Without this room the scroll bar would clamp the value 10, and the later comparison would
    // prove nothing.
    QVERIFY(bar->maximum() > 10);
    bar->setValue(10);
    const int count = list()->count();
    const int row = row_of("lang30");
    QLabel* before = label(row);
    menu_->set_filter({{}, {}, {"lang30"}, {}});
    QCOMPARE(list()->count(), count);
    QCOMPARE(bar->value(), 10);
    // The same label object must still be there: a new filter rewrites the text of the labels and
    // does not rebuild the rows.
    QCOMPARE(label(row), before);
    QVERIFY(label(row)->text().contains("! Language 30"));
  }

  void clicksReportAndKeepTheMenuOpen() {
    menu_->set_text("conf");
    menu_->popup_under(field_.get());
    QSignalSpy set_clicked(menu_.get(), &SearchFilterMenu::setClicked);
    QSignalSpy pattern_clicked(menu_.get(), &SearchFilterMenu::patternClicked);
    const auto click = [this](int row) {
      // Item rectangles are in viewport coordinates, so the click has to go to the viewport and
      // not to the list.
      QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->item(row)).center());
    };
    click(row_of("config"));
    QCOMPARE(set_clicked.count(), 1);
    QCOMPARE(set_clicked.at(0).at(0).toString(), "config");
    // Row 0 is "Include conf · Enter", row 1 the heading and row 2 the set.
    click(0);
    QCOMPARE(pattern_clicked.count(), 1);
    click(1);  // the heading
    // The total stays at 2, one from each earlier click, so the heading emitted neither signal.
    QCOMPARE(set_clicked.count() + pattern_clicked.count(), 2);
    QVERIFY(menu_->isVisible());
  }

  void keysGoToTheFieldAndEscapeCloses() {
    menu_->popup_under(field_.get());
    // The events are sent to the menu and must end up in the field: "ab" less one character leaves
    // "a".
    QTest::keyClicks(menu_.get(), "ab");
    QTest::keyClick(menu_.get(), Qt::Key_Backspace);
    QCOMPARE(field_->text(), "a");
    QVERIFY(!menu_->hasFocus());
    QVERIFY(menu_->isVisible());
    QSignalSpy closed(menu_.get(), &SearchFilterMenu::closed);
    QTest::keyClick(menu_.get(), Qt::Key_Escape);
    QVERIFY(!menu_->isVisible());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(field_->text(), "a");
  }

  void keysAreDroppedOnceTheFieldIsGone() {
    // Deleted while the menu is open. The menu must notice this and must not fall back to field_,
    // which is still its anchor.
    auto* other = new QLineEdit;
    menu_->set_key_target(other);
    menu_->popup_under(field_.get());
    delete other;
    QTest::keyClicks(menu_.get(), "xy");
    QVERIFY(menu_->isVisible());
    QCOMPARE(field_->text(), "");
  }

  void opensUnderTheAnchorAtLeast260Wide_data() {
    QTest::addColumn<int>("anchorWidth");
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("capped");
    // The width is the larger of 260 and the anchor's: 200 gives 260, 400 stays 400.
    QTest::newRow("narrow anchor") << 200 << 3 << 260 << false;
    QTest::newRow("wide anchor") << 400 << 3 << 400 << false;
    QTest::newRow("more rows than fit") << 200 << 40 << 260 << true;
  }
  void opensUnderTheAnchorAtLeast260Wide() {
    QFETCH(int, anchorWidth);
    QFETCH(int, sets);
    QFETCH(int, width);
    QFETCH(bool, capped);
    field_->setFixedWidth(anchorWidth);
    menu_->set_groups(many_sets(sets));
    menu_->popup_under(field_.get());
    QCOMPARE(menu_->geometry().width(), width);
    // Left edges line up and the top lies 2 pixels below the field, so 26 pixels below the top of
    // a field 24 high.
    QCOMPARE(menu_->geometry().topLeft(), field_->mapToGlobal(QPoint(0, field_->height() + 2)));
    int sum = 0;
    for (int row = 0; row < list()->count(); ++row) sum += list()->sizeHintForRow(row);
    QCOMPARE(sum > SearchFilterMenu::kMaxListHeight, capped);
    // A list that fits is as high as its rows plus 2; a longer one stops at 280 and has to scroll.
    QCOMPARE(list()->height(), capped ? 280 : sum + 2);
  }
};

KIV_APP_TEST_MAIN(SearchFilterMenuTest)
#include "SearchFilterMenuTest.moc"
