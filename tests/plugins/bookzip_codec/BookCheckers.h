// Other tools' verdicts on a written book: unzip tests the archive, xmllint
// parses its XML files and epubcheck validates it. scripts/deps.sh installs
// all three.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtTest>
#include <algorithm>

namespace book_test {

struct Run {
  int exit_code = -1;
  QString output;  // standard output and error
};

inline Run run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  Run result;
  if (!process.waitForFinished(240000)) return result;
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = QString::fromUtf8(process.readAll());
  return result;
}

// The book unpacked into `folder` and checked by unzip on the way.
inline void unpack(const QString& book, const QString& folder) {
  const Run test = run("unzip", {"-t", book});
  QVERIFY2(test.exit_code == 0, qPrintable(test.output));
  const Run unpacked = run("unzip", {"-q", "-o", book, "-d", folder});
  QVERIFY2(unpacked.exit_code == 0, qPrintable(unpacked.output));
}

// xmllint parses every file of `folder` whose name ends in one of `endings`.
inline void every_xml_file_parses(const QString& folder, const QStringList& endings) {
  int parsed = 0;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (!std::any_of(endings.cbegin(), endings.cend(), [&](const QString& ending) { return path.endsWith(ending); }))
      continue;
    const Run lint = run("xmllint", {"--noout", "--nonet", path});
    QVERIFY2(lint.exit_code == 0, qPrintable(path + "\n" + lint.output));
    ++parsed;
  }
  QVERIFY(parsed > 0);
}

// epubcheck's errors and fatal errors in its `output`, each as its code,
// the file inside the book and the message, without the position (a
// rewritten chapter moves its lines).
inline QSet<QString> errors_in_epubcheck_output(const QString& output) {
  static const QRegularExpression kMessage(QStringLiteral("^(ERROR|FATAL)\\(([A-Z0-9-]+)\\): (.*)$"));
  static const QRegularExpression kPosition(QStringLiteral("\\(-?\\d+,-?\\d+\\)"));
  QSet<QString> errors;
  for (const QString& line : output.split(u'\n')) {
    const QRegularExpressionMatch match = kMessage.match(line.trimmed());
    if (!match.hasMatch()) continue;
    // The path of the book itself differs between the books compared.
    QString where = match.captured(3);
    if (const qsizetype in_book = where.indexOf(QLatin1String(".epub")); in_book >= 0) where.remove(0, in_book + 5);
    errors.insert(match.captured(2) + u' ' + where.remove(kPosition));
  }
  // epubcheck ends every check it made with a summary.
  if (!output.contains(QLatin1String("Messages: ")) &&
      !output.contains(QLatin1String("No errors or warnings detected")))
    errors.insert(QStringLiteral("epubcheck did not check the book: ") + output);
  return errors;
}

// A Java machine that starts quickly and runs one short check: no
// optimising compiler, one collector thread.
inline constexpr char kQuickJava[] = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC";

// epubcheck's errors about each of `books` (paths), by path; each book's
// report is left beside it, in its name with ".epubcheck" added. A check
// takes seconds, most of them the Java machine's start, so four run at once.
inline QHash<QString, QSet<QString>> epubcheck_errors(const QStringList& books) {
  QProcess batch;
  batch.setProcessChannelMode(QProcess::MergedChannels);
  batch.start(QStringLiteral("xargs"), {"-0", "-P", "4", "-n", "1", "sh", "-c",
                                        QStringLiteral("'%1' %2 -jar '%3' \"$0\" > \"$0.epubcheck\" 2>&1; true")
                                            .arg(KIV_JAVA, QLatin1String(kQuickJava), KIV_EPUBCHECK_JAR)});
  batch.waitForStarted();
  batch.write(books.join(QChar(0)).toUtf8());
  batch.closeWriteChannel();
  batch.waitForFinished(280000);
  QHash<QString, QSet<QString>> errors;
  for (const QString& book : books) {
    QFile log(book + QStringLiteral(".epubcheck"));
    errors.insert(
        book, errors_in_epubcheck_output(log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString()));
  }
  return errors;
}

inline QSet<QString> epubcheck_errors(const QString& book) { return epubcheck_errors(QStringList{book}).value(book); }

inline void epubcheck_finds_no_error(const QString& book) {
  const QSet<QString> errors = epubcheck_errors(book);
  QVERIFY2(errors.isEmpty(), qPrintable(QStringList(errors.cbegin(), errors.cend()).join(u'\n')));
}

}  // namespace book_test
