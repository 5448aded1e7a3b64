// The web plug-in interfaces as the host finds them: a plug-in object that
// implements an interface answers the interface's exact id through
// qt_metacast, and no other.
#include <QObject>
#include <QtTest>

#include "plugins/webapi/IMarkdownPreviewProvider.h"
#include "plugins/webapi/IPageglanceProvider.h"
#include "plugins/webapi/ISheetviewer.h"

namespace {

// The methods are empty because only the type's identity is tested. Q_INTERFACES is what makes the
// generated qt_metacast answer the interface's id; inheriting from the interface alone would not.
// QObject has to stay the first base class for moc.
class Renderer : public QObject, public ISheetviewer {
  Q_OBJECT
  Q_INTERFACES(ISheetviewer)

 public:
  QWidget* create_view(QWidget*) override { return nullptr; }
  void load_html(QWidget*, const QString&, const QUrl&) override {}
  bool supports_pdf_export() const override { return true; }
  void export_pdf(QWidget*, const QString&, std::function<void(bool)>) override {}
  void render_and_export_pdf(QWidget*, const QString&, const QUrl&, const QString&,
                             std::function<void(bool)>) override {}
  void set_message_handler(QWidget*, std::function<void(const QString&)>) override {}
  bool load_document(QWidget*, const WebDocument&) override { return false; }
};

// One object answers two ids here. Each interface is a base of its own beside QObject, so a cast
// to one of them generally has to move the pointer, which castsReachTheImplementation checks.
class Providers : public QObject, public IMarkdownPreviewProvider, public IPageglanceProvider {
  Q_OBJECT
  Q_INTERFACES(IMarkdownPreviewProvider IPageglanceProvider)

 public:
  void set_web_renderer(ISheetviewer*) override {}
  QWidget* create_preview(QWidget*) override { return nullptr; }
  void render_markdown(QWidget*, const QString&, int) override {}
  bool supports_pdf_export() const override { return false; }
  void export_pdf(QWidget*, const QString&, const QString&, int, std::function<void(bool)>) override {}
  void set_edit_handler(QWidget*, std::function<void(const PreviewEditEvent&)>) override {}
  bool render_html(QWidget*, const QByteArray&, const QString&) override { return false; }
};

}  // namespace

class WebApiTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives an id and whether each of the two objects should answer it. In the last row
  // both are false: the version is part of the id, so "1.1" does not find an object that
  // implements "1.2".
  void pluginObjectsAnswerTheirInterfaceIds_data() {
    QTest::addColumn<QByteArray>("iid");
    QTest::addColumn<bool>("renderer");
    QTest::addColumn<bool>("providers");
    QTest::newRow("renderer") << QByteArray("org.kiv.ISheetviewer/1.2") << true << false;
    QTest::newRow("Markdown") << QByteArray("org.kiv.IMarkdownPreviewProvider/1.1") << false << true;
    QTest::newRow("HTML") << QByteArray("org.kiv.IPageglanceProvider/1.0") << false << true;
    QTest::newRow("older renderer") << QByteArray("org.kiv.ISheetviewer/1.1") << false << false;
  }
  void pluginObjectsAnswerTheirInterfaceIds() {
    QFETCH(QByteArray, iid);
    QFETCH(bool, renderer);
    QFETCH(bool, providers);
    // QFETCH has already declared locals named after the columns, hence the longer names of the
    // objects.
    Renderer renderer_object;
    Providers providers_object;
    // qt_metacast returns null for an id it does not know, so comparing with nullptr gives the
    // bool the row expects.
    QCOMPARE(renderer_object.qt_metacast(iid.constData()) != nullptr, renderer);
    QCOMPARE(providers_object.qt_metacast(iid.constData()) != nullptr, providers);
  }

  void castsReachTheImplementation() {
    Providers providers;
    QObject* instance = &providers;
    // The static_cast gives the address of the interface part as the compiler knows it. The cast
    // through QObject, which goes by the id at run time, has to reach the same address, or virtual
    // calls would land in the wrong table.
    QCOMPARE(qobject_cast<IMarkdownPreviewProvider*>(instance), static_cast<IMarkdownPreviewProvider*>(&providers));
    QCOMPARE(qobject_cast<IPageglanceProvider*>(instance), static_cast<IPageglanceProvider*>(&providers));
    QVERIFY(!qobject_cast<ISheetviewer*>(instance));
  }
};

// Casts need neither an event loop nor an application object, so none is made.
QTEST_APPLESS_MAIN(WebApiTest)
#include "WebApiTest.moc"
