// Prose for the book benchmarks: words drawn from a small English and
// Russian vocabulary, so that a book deflates about as well as a real one
// (3:1) rather than as a repeated line would, and holds the two-byte
// letters a reader decodes.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

#include <iterator>

namespace kiv_bench {

// `count` words separated by single spaces.
inline QByteArray prose_words(QRandomGenerator& random, int count) {
  static const char* const vocabulary[] = {
      "the", "of", "and", "a", "to", "in", "was", "he", "that", "it", "his", "her", "with", "as", "had", "for",
      "she", "on", "at", "by", "not", "be", "but", "from", "they", "house", "river", "morning", "letter", "window",
      "quietly", "remembered", "across", "никогда", "дорога", "письмо", "утром", "тихо", "вспомнил", "через", "окно"};
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += vocabulary[random.bounded(int(std::size(vocabulary)))];
  }
  return text;
}

}  // namespace kiv_bench
