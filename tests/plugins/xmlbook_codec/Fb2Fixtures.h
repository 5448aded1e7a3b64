// What the xmlbook_codec tests share: the plug-in's library, books written
// from their parts, real PNG pictures, xmllint's verdict on a written book
// and a block-by-block summary of a document. The programs run on a
// QGuiApplication (KIV_QT_TEST_MAIN).
#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "Fb2Format.h"
#include "QtTestMain.h"
#include "RichPluginHarness.h"
#include "TestPictures.h"

namespace fb2_test {

inline constexpr char kPlugin[] = KIV_PLUGIN_DIR "/xmlbook_codec.so";

// The declaration and root start tag our writer writes.
inline const QByteArray kRootUtf8 = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"") +
                                    richtext::kFb2Namespace + "\" xmlns:l=\"" + richtext::kXLinkNamespace + "\">";

inline const QByteArray kDescription =
    "<description>\n  <title-info><genre>prose</genre><book-title>Книга</book-title>"
    "<coverpage><image l:href=\"#cover.png\"/></coverpage></title-info>\n</description>";

// A UTF-8 book of `body` (the content of the body element), `description`
// and `binaries` under the root kRootUtf8.
inline QByteArray book(const QByteArray& body, const QByteArray& description = kDescription,
                       const QByteArray& binaries = {}) {
  return kRootUtf8 + "\n" + description + "\n<body>" + body + "</body>\n" + binaries + "</FictionBook>\n";
}

// A "binary" element of `bytes`.
inline QByteArray binary(const QByteArray& id, const QByteArray& bytes, const QByteArray& type = "image/png") {
  return "<binary id=\"" + id + "\" content-type=\"" + type + "\">" + bytes.toBase64() + "</binary>\n";
}

using test_pictures::png;

// Empty when xmllint finds `xml` well-formed, else what it says.
inline QString xmllint_complaint(const QByteArray& xml) {
  QProcess xmllint;
  xmllint.start(KIV_XMLLINT, {"--noout", "-"});
  if (!xmllint.waitForStarted(30000)) return QStringLiteral(KIV_XMLLINT " did not start");
  xmllint.write(xml);
  xmllint.closeWriteChannel();
  if (!xmllint.waitForFinished(30000)) return QStringLiteral(KIV_XMLLINT " did not finish");
  if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0) return {};
  return QString::fromUtf8(xmllint.readAllStandardError()) + QStringLiteral(" in:\n") + QString::fromUtf8(xml);
}

// One line per block: "h<level> " for headings, "quote " for indented
// blocks, then the text with each differently formatted run in brackets:
// [i ...] italic, [b ...] bold, [s ...] struck out, [a <href> ...] a link,
// [#<name> ...] a link's target, [img <name>] a picture.
inline QStringList block_summary(const QTextDocument& document) {
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QString line;
    if (const int level = block.blockFormat().headingLevel(); level > 0) line += QStringLiteral("h%1 ").arg(level);
    if (block.blockFormat().leftMargin() > 0) line += QStringLiteral("quote ");
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) {
        line += QStringLiteral("[img %1]").arg(format.toImageFormat().name()).repeated(it.fragment().length());
        continue;
      }
      QString marks;
      if (format.fontItalic()) marks += QStringLiteral("i ");
      // A heading's own weight is no mark of its text.
      if (format.fontWeight() > QFont::Normal && block.blockFormat().headingLevel() == 0) marks += QStringLiteral("b ");
      if (format.fontStrikeOut()) marks += QStringLiteral("s ");
      if (format.isAnchor() && !format.anchorHref().isEmpty())
        marks += QStringLiteral("a %1 ").arg(format.anchorHref());
      for (const QString& name : format.anchorNames()) marks += u'#' + name + u' ';
      line += marks.isEmpty() ? it.fragment().text() : u'[' + marks + it.fragment().text() + u']';
    }
    lines << line;
  }
  return lines;
}

}  // namespace fb2_test
