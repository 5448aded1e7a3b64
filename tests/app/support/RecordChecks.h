// Checks the plug-ins' tests share on the records a plug-in hands the host:
// that nothing but the fields a test named is set, and the fields every
// rich-format codec's record sets.
//
//   EditorPluginInfo rest;
//   plugin_test::compare_rich_codec_record(*info, {"com.editor.format.fb2", "FB2", "FictionBook 2 reader/writer",
//                                                  0x180u, "fb2", 0x80000000u, 1u, "fb2"}, rest);
//   if (QTest::currentTestFailed()) return;
//   QVERIFY(plugin_test::all_zero(rest));
#pragma once

#include <QtTest>

#include <cstdint>
#include <cstring>

#include "editor/PluginAPI.h"

namespace plugin_test {

// True when every byte of `record` is zero: a record with nothing set, or a
// result a refusal or a release left behind.
template <typename Record>
bool all_zero(const Record& record) {
  Record zero;
  std::memset(&zero, 0, sizeof zero);
  return std::memcmp(&record, &zero, sizeof record) == 0;
}

// What a rich-format codec's record holds besides API version 19, version
// "1.0.0", no author, and its read and write entries.
struct RichCodecRecord {
  const char* id;
  const char* name;
  const char* description;
  std::uint32_t capabilities;
  const char* extension;  // the only entry of rich_extensions
  std::uint32_t features;
  std::uint32_t paragraph_styles;
  const char* image_scheme;  // null when it names none
};

// Compares the rich-codec fields of `info` with `expected` (a mismatch fails
// the running test, which the caller sees through QTest::currentTestFailed)
// and makes `rest` a byte copy of the record with each of them cleared, so
// that the caller can clear what else it checked and expect all_zero(rest).
inline void compare_rich_codec_record(const EditorPluginInfo& info, const RichCodecRecord& expected,
                                      EditorPluginInfo& rest) {
  std::memcpy(&rest, &info, sizeof rest);
  QCOMPARE(info.api_version, 19u);
  QCOMPARE(info.id, expected.id);
  QCOMPARE(info.name, expected.name);
  QCOMPARE(info.version, "1.0.0");
  QVERIFY(!info.author);
  QCOMPARE(info.description, expected.description);
  QCOMPARE(info.capabilities, expected.capabilities);
  QVERIFY(info.rich_extensions);
  QCOMPARE(info.rich_extensions[0], expected.extension);
  QVERIFY(!info.rich_extensions[1]);
  QVERIFY(info.rich_read);
  QCOMPARE(info.rich_features, expected.features);
  QVERIFY(info.rich_write);
  QCOMPARE(info.rich_paragraph_styles, expected.paragraph_styles);
  QCOMPARE(info.rich_image_scheme, expected.image_scheme);

  rest.api_version = 0;
  rest.id = rest.name = rest.version = rest.description = nullptr;
  rest.capabilities = 0;
  rest.rich_extensions = nullptr;
  rest.rich_read = nullptr;
  rest.rich_features = 0;
  rest.rich_write = nullptr;
  rest.rich_paragraph_styles = 0;
  rest.rich_image_scheme = nullptr;
}

}  // namespace plugin_test
