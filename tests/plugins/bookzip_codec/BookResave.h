// A book read and saved, then read and saved again, as the resave tests
// check it: the text reads back as it was, every chapter file is well-formed
// XML, and the second save writes the first save's bytes.
#pragma once

#include <QXmlStreamReader>

#include <algorithm>

#include "BookSaving.h"

namespace book_test {

// Empty when every chapter file of the book parses as XML, else the
// parser's complaint and the file.
inline QString chapter_xml_fault(const QByteArray& book, const QStringList& chapters) {
  const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(book);
  for (const QString& chapter : chapters) {
    const QByteArray bytes = files.value(chapter.toUtf8());
    if (bytes.isEmpty()) return chapter + QStringLiteral(": missing");
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError())
      return QStringLiteral("%1:%2: %3\n%4")
          .arg(chapter)
          .arg(xml.lineNumber())
          .arg(xml.errorString(), QString::fromUtf8(bytes));
  }
  return {};
}

// Where two texts part: the line of each that first differs; empty when
// they do not.
inline QString first_difference(const QString& first, const QString& second) {
  const QStringList a = first.split(u'\n');
  const QStringList b = second.split(u'\n');
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (a.value(i) != b.value(i))
      return QStringLiteral("line %1\nfirst:  %2\nsecond: %3").arg(i + 1).arg(a.value(i), b.value(i));
  }
  return {};
}

struct TwoSaves {
  QByteArray first;
  QByteArray second;
  QString text_read;        // the original's text
  QString text_read_again;  // the first save's text
  QStringList chapters;
};

// `book` read and saved, and the saved book read and saved again.
inline void save_twice(const QByteArray& book, TwoSaves& saves) {
  LoadedCodec codec;
  QTextDocument document;
  QVERIFY(book_test::read_book(codec.info(), book, document));
  const Saved first = book_test::save_book(codec.info(), document);
  QCOMPARE(first.status, EDITOR_OK);
  QTextDocument again;
  QVERIFY(book_test::read_book(codec.info(), first.bytes, again));
  const Saved second = book_test::save_book(codec.info(), again);
  QCOMPARE(second.status, EDITOR_OK);
  saves = {first.bytes, second.bytes, document.toPlainText(), again.toPlainText(), book_test::chapter_ids(document)};
}

// The save kept the text, wrote well-formed chapter files, and the second
// save's chapter files are the first's, byte for byte, and so is the whole
// archive.
inline void saved_alike(const TwoSaves& saves) {
  QVERIFY2(saves.text_read_again == saves.text_read,
           qPrintable("read, then read after a save: " + first_difference(saves.text_read, saves.text_read_again)));
  const QString fault = chapter_xml_fault(saves.first, saves.chapters);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  const QHash<QByteArray, QByteArray> first = book_test::inflated_entries(saves.first);
  const QHash<QByteArray, QByteArray> second = book_test::inflated_entries(saves.second);
  for (const QString& chapter : saves.chapters) {
    const QByteArray name = chapter.toUtf8();
    QVERIFY2(first.value(name) == second.value(name),
             qPrintable(chapter + ": " +
                        first_difference(QString::fromUtf8(first.value(name)), QString::fromUtf8(second.value(name)))));
  }
  QVERIFY(saves.first == saves.second);
}

}  // namespace book_test
