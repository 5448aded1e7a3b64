// The page view's pictures kept inside the text column. The pass runs on
// every zoom step, so it does not look for the pictures in the book each
// time: their positions are indexed once and kept current from the
// document's own change reports, which name the range each edit touched.
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>

#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/ResourceImageHandler.h"

namespace kiv_app {

namespace {

// The format of the character at `position`, found among its block's
// fragments: a cursor put there would lay the text out up to it.
QTextCharFormat format_at(const QTextDocument* document, int position) {
  const QTextBlock block = document->findBlock(position);
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.contains(position)) return fragment.charFormat();
  }
  return {};
}

}  // namespace

void PaperTextEdit::add_pictures_in(int from, int to) {
  std::vector<int> found;
  QTextDocument* page = document();
  for (QTextBlock block = page->findBlock(from); block.isValid() && block.position() < to; block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      const int first = std::max(from, fragment.position());
      const int end = std::min(to, fragment.position() + fragment.length());
      for (int position = first; position < end; ++position) found.push_back(position);
    }
  pictures_.insert(std::lower_bound(pictures_.begin(), pictures_.end(), from), found.begin(), found.end());
}

void PaperTextEdit::index_pictures() {
  QTextDocument* page = document();
  if (indexed_ == page) return;
  pictures_.clear();
  connect(page, &QTextDocument::contentsChange, this, &PaperTextEdit::note_contents_change, Qt::UniqueConnection);
  add_pictures_in(0, page->characterCount());
  indexed_ = page;
}

void PaperTextEdit::note_contents_change(int from, int removed, int added) {
  if (own_change_ || indexed_.isNull() || sender() != indexed_.data()) return;
  // The pictures in the replaced range go, those after it move, and the
  // range's new text is looked through: work in proportion to the change,
  // as Qt's own for it, so a chapter appended by a load costs its own
  // length and a keystroke next to nothing.
  const auto first = std::lower_bound(pictures_.begin(), pictures_.end(), from);
  const auto last = std::lower_bound(first, pictures_.end(), from + removed);
  const auto kept = pictures_.erase(first, last);
  for (auto it = kept; it != pictures_.end(); ++it) *it += added - removed;
  add_pictures_in(from, from + added);
}

void PaperTextEdit::constrain_images() {
  struct Resize {
    int position;
    QTextImageFormat format;
  };
  index_pictures();
  QTextDocument* page = document();
  const int max_width = std::max(paper_width(), kImageInset + 1) - kImageInset;
  std::vector<Resize> resizes;
  for (const int position : pictures_) {
    const QTextCharFormat character = format_at(page, position);
    if (!character.isImageFormat()) continue;
    QTextImageFormat format = character.toImageFormat();
    const QImage image = ResourceImageHandler::resource_image(page, format.name());
    const int width = image.width();
    if (image.isNull() || width <= 0) continue;
    const int new_width = std::min(max_width, width);
    const qreal new_height = image.height() >= 1 ? qreal(new_width) / width * image.height() : format.height();
    // A picture that has its size already needs no edit.
    if (format.hasProperty(QTextFormat::ImageWidth) && format.hasProperty(QTextFormat::ImageHeight) &&
        format.width() == new_width && format.height() == new_height)
      continue;
    format.setWidth(new_width);
    format.setHeight(new_height);
    resizes.push_back({position, format});
  }
  if (resizes.empty()) return;
  own_change_ = true;
  change_formats([&resizes](QTextCursor& edit) {
    for (const Resize& resize : resizes) {
      edit.setPosition(resize.position);
      edit.setPosition(resize.position + 1, QTextCursor::KeepAnchor);
      edit.setCharFormat(resize.format);
    }
  });
  own_change_ = false;
}

}  // namespace kiv_app
