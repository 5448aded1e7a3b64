// What the dynamic linker sees of a built plug-in library: the symbols it
// exports (nm -D --defined-only) and the libraries it loads (ldd), for the
// plug-ins' record tests.
//
//   QCOMPARE(plugin_test::defined_dynamic_symbols(path), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
//   QVERIFY(!plugin_test::linked_libraries(path).contains("libQt"));
#pragma once

#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

namespace plugin_test {

// The standard output of `program arguments`, or a null string when it
// cannot run, takes over 30 s or exits with a status other than 0.
inline QString tool_output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The names of the dynamic symbols `library` defines; empty when nm fails.
inline QSet<QString> defined_dynamic_symbols(const QString& library) {
  QSet<QString> symbols;
  const QString listing = tool_output(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), library});
  for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) symbols.insert(line.split(u' ').last());
  return symbols;
}

// ldd's listing of the libraries `library` loads, one a line; a null string
// when ldd fails.
inline QString linked_libraries(const QString& library) { return tool_output(QStringLiteral("ldd"), {library}); }

}  // namespace plugin_test
