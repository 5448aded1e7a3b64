// PDF files for the viewers' tests, made on the spot with ghostscript from a
// little PostScript (text with pdfmark link annotations) and changed with
// qpdf, so no sample file comes from anywhere else.
//
//   QTemporaryDir dir;
//   const QString pdf = pdf_fixture::make(dir.path(), "links", pdf_fixture::text_pages({{"Intro"}}));
//   QVERIFY(!pdf.isEmpty());
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pdf_fixture {

// Runs `program` to its end; true when it exited with status 0.
inline bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return false;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return false;
  }
  return true;
}

// `postscript` written as <dir>/<name>.ps and turned into <dir>/<name>.pdf on
// `paper` ("letter", "a4"); the PDF's path, or empty when ghostscript failed.
inline QString make(const QString& dir, const QString& name, const QByteArray& postscript,
                    const QString& paper = QStringLiteral("letter")) {
  const QString source = QDir(dir).filePath(name + QStringLiteral(".ps"));
  const QString pdf = QDir(dir).filePath(name + QStringLiteral(".pdf"));
  QFile file(source);
  if (!file.open(QIODevice::WriteOnly) || file.write(postscript) != postscript.size()) return {};
  file.close();
  if (!run(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                  "-sPAPERSIZE=" + paper, "-sOutputFile=" + pdf, source}))
    return {};
  return pdf;
}

// A PostScript escape of `text` for a string literal.
inline QByteArray ps_string(const QString& text) {
  QByteArray out = "(";
  for (char c : text.toLatin1()) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// One page per entry, its lines in 14-point Helvetica from the top down,
// 30 points apart; a page without lines holds only a filled rectangle, as a
// scanned page holds only its picture.
inline QByteArray text_pages(const QList<QStringList>& pages) {
  QByteArray ps = "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
  for (const QStringList& lines : pages) {
    if (lines.isEmpty()) ps += "0.6 setgray 72 72 300 500 rectfill 0 setgray\n";
    int y = 720;
    for (const QString& line : lines) {
      ps += "72 " + QByteArray::number(y) + " moveto " + ps_string(line) + " show\n";
      y -= 30;
    }
    ps += "showpage\n";
  }
  return ps;
}

}  // namespace pdf_fixture
