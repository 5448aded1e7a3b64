// The diagnostics_client plug-in as the host sees it: its record, its one
// exported symbol, and the entries that answer without a running server.
#include "ClangdClient.h"
#include "DiagnosticsTestSupport.h"
#include "PluginLibrary.h"
#include "RecordChecks.h"

#include <cstring>

using diagnostics_test::LoadedClient;

// Looks at the built library through a real PluginManager. Each test, and each row of a table,
// creates its own LoadedClient, so no test depends on what another did with the plug-in.
class PluginRecordTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void recordOffersTheLspEntriesAndNothingElse() {
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    QVERIFY(info);
    // Compares addresses: the manager must hand out this very record as its language server
    // plug-in.
    QCOMPARE(client.manager().find_lsp()->info, info);
    QCOMPARE(info->api_version, 19u);
    QCOMPARE(info->id, diagnostics_client::kPluginId);
    QCOMPARE(info->name, diagnostics_client::kPluginName);
    QCOMPARE(info->capabilities, EDITOR_CAP_LSP);
    QVERIFY(info->lsp_start && info->lsp_stop && info->lsp_handles_ext && info->lsp_did_open &&
            info->lsp_did_change && info->lsp_did_close);

    // With the fields above cleared, every byte of the record is zero.
    EditorPluginInfo rest;
    // A byte copy takes any padding along, which a member-wise copy need not do, so the check
    // covers the whole record. A field filled in later fails the test until it is listed here as
    // well.
    std::memcpy(&rest, info, sizeof rest);
    rest.api_version = 0;
    rest.id = rest.name = nullptr;
    rest.capabilities = 0;
    rest.lsp_start = nullptr;
    rest.lsp_stop = nullptr;
    rest.lsp_handles_ext = nullptr;
    rest.lsp_did_open = nullptr;
    rest.lsp_did_change = nullptr;
    rest.lsp_did_close = nullptr;
    QVERIFY(plugin_test::all_zero(rest));
  }

  void exportsOnlyTheRegisterFunction() {
    // The sets must be equal, so a helper that becomes visible outside the library fails the test
    // just as a missing register function does.
    QCOMPARE(plugin_test::defined_dynamic_symbols(KIV_PLUGIN_DIR "/diagnostics_client.so"),
             QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
  }

  void handlesCAndCppExtensionsExactly_data() {
    QTest::addColumn<QByteArray>("extension");
    // Needed because constData() of a null QByteArray still points to an empty string; only this
    // flag gets a real null pointer to the plug-in.
    QTest::addColumn<bool>("null");
    QTest::addColumn<int>("handled");
    // These rows come from the plug-in's own list, so a new extension is covered without a change
    // here.
    for (const char* extension : diagnostics_client::kExtensions)
      QTest::newRow(extension) << QByteArray(extension) << false << 1;
    QTest::newRow("CPP") << QByteArray("CPP") << false << 0;
    QTest::newRow("H") << QByteArray("H") << false << 0;
    QTest::newRow("txt") << QByteArray("txt") << false << 0;
    QTest::newRow("with the dot") << QByteArray(".cpp") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("null") << QByteArray() << true << 0;
  }

  void handlesCAndCppExtensionsExactly() {
    QFETCH(QByteArray, extension);
    QFETCH(bool, null);
    QFETCH(int, handled);
    LoadedClient client;
    QCOMPARE(client.info()->lsp_handles_ext(nullptr, null ? nullptr : extension.constData()), handled);
  }

  // A missing config and a config without a server path both give a null session.
  void startNeedsAConfigWithAServerPath() {
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    QCOMPARE(info->lsp_start(nullptr, nullptr, nullptr), nullptr);
    const EditorLspConfig no_server{nullptr, "/tmp", "/tmp"};
    QCOMPARE(info->lsp_start(&no_server, nullptr, nullptr), nullptr);
  }

  // There is nothing to compare: the test passes if every call returns normally with a null
  // session.
  void nullServerIsIgnored() {
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    info->lsp_did_open(nullptr, "/tmp/a.cpp", "cpp", "int x;", 6);
    info->lsp_did_change(nullptr, "/tmp/a.cpp", "int y;", 6);
    info->lsp_did_close(nullptr, "/tmp/a.cpp");
    info->lsp_stop(nullptr);
  }
};

DIAGNOSTICS_TEST_MAIN(PluginRecordTest)
#include "PluginRecordTest.moc"
