// Checks of a plain-text format plug-in's read and write entries, which
// hand the host's bytes back as they came: the plug-ins' record tests call
// them through the loaded record.
//
//   plugin_test::check_byte_copy(plugin.info(), plugin_test::CopyEntry::Write, QByteArray("a\0b", 3));
//   if (QTest::currentTestFailed()) return;
#pragma once

#include <QByteArray>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/PluginAPI.h"

namespace plugin_test {

enum class CopyEntry { Read, Write };

// One call of the entry with `out` (when not null) filled with a pattern
// first, so that a field left unset shows.
inline int call_copy_entry(const EditorPluginInfo* info, CopyEntry entry, const char* bytes, std::size_t length,
                           EditorBuffer* out) {
  if (out) std::memset(out, 0x5A, sizeof *out);
  return entry == CopyEntry::Read ? info->read(reinterpret_cast<const std::uint8_t*>(bytes), length, out)
                                  : info->write(bytes, length, out);
}

// Fails the running test unless the entry gives a copy of `bytes` in a
// buffer of its own with capacity max(size, 1), whose free zeroes it and is
// harmless on a released buffer and on null.
inline void check_byte_copy(const EditorPluginInfo* info, CopyEntry entry, const QByteArray& bytes) {
  EditorBuffer out;
  QCOMPARE(call_copy_entry(info, entry, bytes.constData(), std::size_t(bytes.size()), &out), EDITOR_OK);
  QVERIFY(out.data);
  QVERIFY(out.data != reinterpret_cast<const std::uint8_t*>(bytes.constData()));
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data), qsizetype(out.size)), bytes);
  QCOMPARE(out.capacity, std::max<std::size_t>(std::size_t(bytes.size()), 1));
  QVERIFY(out.free);
  out.free(&out);
  QVERIFY(!out.data);
  QCOMPARE(out.size, 0u);
  QCOMPARE(out.capacity, 0u);
  out.free(&out);
  out.free(nullptr);
}

}  // namespace plugin_test

Q_DECLARE_METATYPE(plugin_test::CopyEntry)
