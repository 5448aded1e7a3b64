// The richrun_codec plug-in as its tests drive it, over the shared rich
// plug-in harness (RichPluginHarness.h): the built library loaded by a real
// host, the HTML of a rich_read and the document the host builds from it.
// The programs run on a QGuiApplication (KIV_QT_TEST_MAIN).
#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>
#include <QtTest>

#include <string>

#include "QtTestMain.h"
#include "RichPluginHarness.h"
#include "TestPictures.h"
#include "app/plugins/RichDocumentBuilder.h"

namespace rtf_test {

inline constexpr char kPluginPath[] = KIV_PLUGIN_DIR "/richrun_codec.so";
inline constexpr char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Arial;}}\n";
// What the host hands the writer as the target's extension.
inline const std::string kExtension = "rtf";

// The built plug-in, loaded by a real host.
class LoadedCodec : public rich_test::LoadedPlugin {
 public:
  LoadedCodec() : LoadedPlugin(kPluginPath) {}
};

inline QString html_of(const rich_test::RichRead& read) { return QString::fromUtf8(read.text()); }

inline QString body_of(const rich_test::RichRead& read) { return QString::fromUtf8(read.body()); }

// The document the host builds from the plug-in's reading of `bytes`.
inline void read_into(const EditorPluginInfo* info, const QByteArray& bytes, QTextDocument& document) {
  const rich_test::RichRead read(info, bytes);
  QCOMPARE(read.status, EDITOR_OK);
  kiv_app::assemble_rich_document(read.result, document);
}

// The RTF the plug-in writes for `document`, serialised as the save path does.
inline QByteArray written_rtf(const EditorPluginInfo* info, const QTextDocument& document) {
  return rich_test::RichWrite(info, document, kExtension).bytes;
}

}  // namespace rtf_test
