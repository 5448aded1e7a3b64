// Reading back the PDF files the renderer prints, with QtPdf and with
// poppler's pdfinfo and pdftotext (scripts/deps.sh installs poppler-utils).
//
//   QVERIFY(pdf_test::a4_page_count(path) > 1);
//   QVERIFY(pdf_test::pdf_text(path).contains("Heading"));
#pragma once

#include "SheetviewTestCommon.h"

#include <QList>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringList>

namespace pdf_test {

// A4 in points, and how far a page may be off.
constexpr qreal kA4Width = 595.28;
constexpr qreal kA4Height = 841.89;
constexpr qreal kPageTolerance = 1.0;

// The standard output of a poppler tool run on a file; empty when it fails.
inline QString run_tool(const QString& tool, const QStringList& arguments) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) qWarning("%s is missing (scripts/deps.sh installs poppler-utils)", qPrintable(tool));
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(sheetview_test::kEngineTimeoutMs) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString pdf_text(const QString& path) {
  return run_tool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

// Each page's size in points as pdfinfo reads it.
inline QList<QSizeF> pdfinfo_page_sizes(const QString& path) {
  const QString info =
      run_tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("1000"), path});
  QList<QSizeF> sizes;
  static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
  for (auto it = line.globalMatch(info); it.hasNext();) {
    const auto match = it.next();
    sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
  }
  return sizes;
}

inline bool is_a4(const QSizeF& size) {
  return qAbs(size.width() - kA4Width) <= kPageTolerance && qAbs(size.height() - kA4Height) <= kPageTolerance;
}

// The number of pages of the PDF file at path when QtPdf and pdfinfo both
// read it and find every page A4; -1 otherwise, with the reason as a
// warning.
inline int a4_page_count(const QString& path) {
  QPdfDocument pdf;
  if (pdf.load(path) != QPdfDocument::Error::None) {
    qWarning("QtPdf cannot read %s", qPrintable(path));
    return -1;
  }
  const QList<QSizeF> sizes = pdfinfo_page_sizes(path);
  if (sizes.size() != pdf.pageCount()) {
    qWarning("pdfinfo counts %d pages, QtPdf %d", int(sizes.size()), pdf.pageCount());
    return -1;
  }
  for (int page = 0; page < pdf.pageCount(); ++page) {
    if (!is_a4(pdf.pagePointSize(page)) || !is_a4(sizes[page])) {
      qWarning("page %d is not A4", page);
      return -1;
    }
  }
  return pdf.pageCount();
}

}  // namespace pdf_test
