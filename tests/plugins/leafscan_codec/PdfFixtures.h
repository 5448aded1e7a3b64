// PDFs for the leafscan_codec tests, made by the tests themselves: painted
// with Qt's PDF writer (no page numbers), or written by hand for what a
// painter cannot write, such as text of only white space. And what Qt's PDF
// module and poppler's tools read back.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QList>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "PluginLibrary.h"
#include "RichPluginHarness.h"

namespace pdf_test {

inline const QString kPlugin = QStringLiteral(KIV_PLUGIN_DIR "/leafscan_codec.so");

// One page per text, in the writer's default font, drawn from the top left
// of the page; an empty text leaves its page blank.
inline QByteArray painted_pdf(const QStringList& pages) {
  QByteArray pdf;
  QBuffer device(&pdf);
  device.open(QIODevice::WriteOnly);
  QPdfWriter writer(&device);
  QPainter painter(&writer);
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignLeft | Qt::AlignTop, pages[i]);
  }
  painter.end();
  return pdf;
}

// A PDF 1.4 file written object by object with its cross-reference table:
// one A4 page per entry, each showing its strings in Helvetica, one line
// each.
inline QByteArray hand_written_pdf(const QList<QByteArrayList>& pages) {
  const auto escaped = [](QByteArray text) {
    return text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
  };
  QByteArrayList objects;
  QByteArray kids;
  for (qsizetype i = 0; i < pages.size(); ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
  objects << "<</Type/Catalog/Pages 2 0 R>>"
          << "<</Type/Pages/Kids[" + kids + "]/Count " + QByteArray::number(pages.size()) + ">>"
          << "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
  for (qsizetype i = 0; i < pages.size(); ++i) {
    QByteArray content = "BT /F1 24 Tf 72 760 Td";
    for (const QByteArray& line : pages[i]) content += " (" + escaped(line) + ") Tj 0 -30 Td";
    content += " ET";
    objects << "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
                   QByteArray::number(5 + 2 * i) + " 0 R>>"
            << "<</Length " + QByteArray::number(content.size()) + ">>\nstream\n" + content + "\nendstream";
  }
  QByteArray pdf = "%PDF-1.4\n";
  QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype i = 0; i < objects.size(); ++i) {
    xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const QByteArray start = QByteArray::number(pdf.size());
  return pdf + xref + "trailer\n<</Size " + QByteArray::number(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
         start + "\n%%EOF\n";
}

// Qt's PDF module's view of a PDF; `loaded` false when it cannot open it.
struct OpenedPdf {
  explicit OpenedPdf(const QByteArray& pdf) : bytes(pdf), device(&bytes) {
    device.open(QIODevice::ReadOnly);
    document.load(&device);
    loaded = document.status() == QPdfDocument::Status::Ready;
  }
  QString page_text(int page) { return document.getAllText(page).text(); }

  QByteArray bytes;
  QBuffer device;
  QPdfDocument document;
  bool loaded = false;
};

// `pdf` written to a file in `dir`, for the command-line tools.
inline QString saved(const QTemporaryDir& dir, const QByteArray& pdf, const QString& name) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
  return path;
}

// True when every program of `programs` is on the PATH.
inline bool have_programs(const QStringList& programs) {
  for (const QString& program : programs)
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
  return true;
}

}  // namespace pdf_test
