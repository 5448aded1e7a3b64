// The main function of a Qt Test program that needs a Qt application object
// but not the application library (a plug-in's tests): a private temporary
// home and the program's names, like the application's tests, then an
// application object of the given class (QCoreApplication for work without
// fonts, QGuiApplication for text and images).
//
//   class ReconstructTest : public QObject { Q_OBJECT private slots: ... };
//   KIV_QT_TEST_MAIN(QGuiApplication, ReconstructTest)
//   #include "ReconstructTest.moc"
#pragma once

#include <QtTest>

#include "AppTestEnvironment.h"

#define KIV_QT_TEST_MAIN(ApplicationClass, TestClass) \
  int main(int argc, char** argv) {                   \
    kiv_app_test::isolate_environment();              \
    ApplicationClass app(argc, argv);                 \
    kiv_app_test::name_application();                 \
    TestClass test;                                   \
    QTEST_SET_MAIN_SOURCE_PATH                        \
    return QTest::qExec(&test, argc, argv);           \
  }
