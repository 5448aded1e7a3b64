// The main function of an application test program: one Qt Test class run
// in its own temporary home (AppTestEnvironment.h) on a QApplication.
// A modal dialog or popup menu that a test did not answer is rejected (or
// dismissed) and reported, so a forgotten answer fails the test instead of
// hanging it.
//
//   class FontManagerTest : public QObject { Q_OBJECT private slots: ... };
//   KIV_APP_TEST_MAIN(FontManagerTest)
//   #include "FontManagerTest.moc"
#pragma once

#include "AppTestEnvironment.h"

#include "app/shell/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTranslator>
#include <QtTest>

namespace kiv_app_test {

inline int unanswered_modal(QDialog& dialog) {
  qCritical("unanswered modal dialog \"%s\"", qUtf8Printable(dialog.windowTitle()));
  return QDialog::Rejected;
}

inline QAction* unanswered_menu(QMenu& menu, const QPoint&) {
  qCritical("unanswered popup menu \"%s\"", qUtf8Printable(menu.title()));
  return nullptr;
}

// The program starts with the English catalogue, which holds the singular
// forms of the plural texts; tests read the texts its user reads.
inline void install_english_catalogue(QTranslator& translator) {
  if (translator.load(QStringLiteral(":/i18n/kiv_en.qm"))) QCoreApplication::installTranslator(&translator);
}

// How long a test waits on a run of the program kiv or of a helper around
// its window: under AddressSanitizer, with the plug-ins loading on a machine
// busy with the rest of the suite, a start alone can take over half a minute.
inline constexpr int kProgramTimeoutMs = 120000;

}  // namespace kiv_app_test

// `before_application` runs after the environment is isolated and before the
// application object exists.
#define KIV_APP_TEST_MAIN_WITH(TestClass, before_application)      \
  int main(int argc, char** argv) {                                \
    kiv_app_test::isolate_environment();                           \
    before_application;                                            \
    QApplication app(argc, argv);                                  \
    kiv_app_test::name_application();                              \
    QTranslator english_catalogue;                                 \
    kiv_app_test::install_english_catalogue(english_catalogue);    \
    kiv_app::modal::set_answerer(&kiv_app_test::unanswered_modal); \
    kiv_app::modal::set_menu_answerer(&kiv_app_test::unanswered_menu); \
    TestClass test;                                                \
    QTEST_SET_MAIN_SOURCE_PATH                                     \
    return QTest::qExec(&test, argc, argv);                        \
  }

#define KIV_APP_TEST_MAIN(TestClass) KIV_APP_TEST_MAIN_WITH(TestClass, (void)0)

// The same for a program that makes web views: they share the application's
// OpenGL context, which can only be asked for before the application object
// exists (as kiv's own main does).
#define KIV_APP_WEB_TEST_MAIN(TestClass) \
  KIV_APP_TEST_MAIN_WITH(TestClass, QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts))
