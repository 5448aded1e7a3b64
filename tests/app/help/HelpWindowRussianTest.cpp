/*
 * Checks that a help window made while the interface is Russian shows its tree, title, header and
 * articles in Russian, and keeps doing so after English is installed. Every step goes through
 * open_help on one window, so the language has to be installed before the first call creates it.
 */
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

#include "AppTest.h"
#include "app/help/HelpResourceRoot.h"
#include "app/help/HelpWindow.h"
#include "app/shell/UiLanguage.h"

using namespace kiv_app::help;
using kiv_app::settings::UiLanguage;

class HelpWindowRussianTest : public QObject {
  Q_OBJECT

  ScopedHelpResourceRoot root{QStringLiteral(":/help-fixture")};

 private slots:
  void theWindowKeepsTheLanguageItWasMadeIn() {
    QVERIFY(kiv_app::install_ui_language(UiLanguage::Russian));
    open_help({});
    HelpWindow* help = nullptr;
    // help is assigned inside the condition, so after the loop it is null when no top-level widget
    // is a HelpWindow.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if ((help = qobject_cast<HelpWindow*>(widget))) break;
    QVERIFY(help != nullptr);
    auto* tree = help->findChild<QTreeWidget*>(QStringLiteral("helpTree"));
    QCOMPARE(tree->topLevelItem(0)->text(0), "1  Основы");
    auto* view = help->findChild<QTextBrowser*>(QStringLiteral("helpArticle"));
    QCOMPARE(view->document()->begin().text(), "Справка для проверки");

    QCOMPARE(help->windowTitle(), "Справка — Kiv");
    open_help({"10-search/finding", {}});
    QCOMPARE(view->document()->begin().text(), "Справка / 2. Поиск");
    QCOMPARE(view->document()->begin().next().text(), "Поиск текста");
    QVERIFY(view->document()->begin().next().next().text().endsWith("обновлено 31.07.2026"));

    // A new interface language takes effect at the next start: the window
    // stays Russian.
    QVERIFY(kiv_app::install_ui_language(UiLanguage::English));
    open_help({"00-basics/editing", {}});
    QCOMPARE(view->document()->begin().next().text(), "Правка");
    // open_help made this window and no member owns it, so the test deletes it.
    delete help;
  }
};

KIV_APP_TEST_MAIN(HelpWindowRussianTest)
#include "HelpWindowRussianTest.moc"
