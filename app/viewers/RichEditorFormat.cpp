// The formatting the toolbar applies at the caret, and the toolbar's
// buttons and style box following the formatting the caret stands in.
#include <QComboBox>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>

#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "plugins/richtext/ParagraphStyle.h"

namespace kiv_app {

namespace {

// The weight a format gives its text: normal when it sets none.
int weight_of(const QTextCharFormat& format) {
  return format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : QFont::Normal;
}

constexpr int kBulletStyle = QTextListFormat::ListDisc;
constexpr int kNumberedStyle = QTextListFormat::ListDecimal;
constexpr qreal kQuoteMargin = 32;

}  // namespace

// False while a book loads in batches and while recovered changes are held, since both make the
// paper read-only.
bool RichEditorWidget::page_editable() const { return !paper_->isReadOnly(); }

// Stricter than page_editable(): the description must be hidden too. Inserting pictures and
// changing links ask for this, while the formatting commands need just an editable page.
bool RichEditorWidget::page_in_use() const { return !description_shown_ && page_editable(); }

void RichEditorWidget::toggle_bold() {
  // The format starts empty, so the merge carries the weight alone and leaves the size, face and
  // slant of the text as they are.
  QTextCharFormat format;
  // Semibold and heavier count as bold: one click makes them normal.
  format.setFontWeight(weight_of(paper_->currentCharFormat()) >= 401 ? QFont::Normal : QFont::Bold);
  merge_caret_format(format);
}

void RichEditorWidget::toggle_italic() {
  QTextCharFormat format;
  format.setFontItalic(!paper_->currentCharFormat().fontItalic());
  merge_caret_format(format);
}

void RichEditorWidget::toggle_underline() {
  QTextCharFormat format;
  // fontUnderline() is true for a single underline alone, so text with a wavy one counts as not
  // underlined and gets the single line.
  format.setUnderlineStyle(paper_->currentCharFormat().fontUnderline() ? QTextCharFormat::NoUnderline
                                                                        : QTextCharFormat::SingleUnderline);
  merge_caret_format(format);
}

void RichEditorWidget::toggle_strike() {
  QTextCharFormat format;
  format.setFontStrikeOut(!paper_->currentCharFormat().fontStrikeOut());
  merge_caret_format(format);
}

void RichEditorWidget::align(Qt::Alignment alignment) {
  if (page_editable()) paper_->setAlignment(alignment);
  // Runs on a read-only page as well: a click may have flipped the button though the text did not
  // change, and this sets it back.
  sync_format_state();
}

void RichEditorWidget::merge_caret_format(const QTextCharFormat& format) {
  if (page_editable()) {
    QTextCursor cursor = paper_->textCursor();
    cursor.mergeCharFormat(format);
    // With no selection, the merge into the cursor copy above changes no text. This call gives the
    // format to what is typed next.
    paper_->mergeCurrentCharFormat(format);
  }
  sync_format_state();
}

// Reads the formatting at the caret and moves the buttons to match, never the other way round. The
// commands call it after their change, so the buttons show what the page really took on.
void RichEditorWidget::sync_format_state() {
  const QTextCharFormat format = paper_->currentCharFormat();
  const QTextList* list = paper_->textCursor().currentList();
  // 0 stands for no list. Qt's disc and decimal styles are both negative, so neither list button
  // lights up.
  const int list_style = list != nullptr ? list->format().style() : 0;
  const Qt::Alignment alignment = paper_->alignment();
  const bool centred = alignment.testFlag(Qt::AlignHCenter);
  const bool right = alignment.testFlag(Qt::AlignRight);
  const bool justified = alignment.testFlag(Qt::AlignJustify);
  // Left has no test of its own: it is on when none of the other three flags is set. A null button
  // is skipped in the loop below.
  const std::pair<QToolButton*, bool> states[] = {
      {bold_button_, weight_of(format) > QFont::Normal},
      {italic_button_, format.fontItalic()},
      {underline_button_, format.fontUnderline()},
      {strike_button_, format.fontStrikeOut()},
      {link_button_, format.isAnchor()},
      {bullet_list_button_, list_style == kBulletStyle},
      {numbered_list_button_, list_style == kNumberedStyle},
      {align_left_button_, !centred && !right && !justified},
      {align_center_button_, centred},
      {align_right_button_, right},
      {justify_button_, justified},
  };
  bool changed = false;
  for (const auto& [button, on] : states) {
    if (button == nullptr || button->isChecked() == on) continue;
    // Without the blocker, setChecked() would send out toggled() as if the user had changed the
    // formatting.
    const QSignalBlocker quiet(button);
    button->setChecked(on);
    changed = true;
  }
  if (changed) apply_icon_theme();
}

RichEditorWidget::ParaStyle RichEditorWidget::style_of_block(const QTextBlock& block) {
  switch (richtext::paragraph_style_of(block)) {
    case richtext::ParagraphKind::Code:
      return ParaStyle::Code;
    case richtext::ParagraphKind::Quote:
      return ParaStyle::Quote;
    case richtext::ParagraphKind::Heading: {
      const int level = block.blockFormat().headingLevel();
      // The cast needs Heading1 to Heading3 to have the values 1 to 3; apply_paragraph_style()
      // casts the other way. A level 5 heading from a file shows as Body.
      return level >= 1 && level <= 3 ? static_cast<ParaStyle>(level) : ParaStyle::Body;
    }
    case richtext::ParagraphKind::Body:
      break;
  }
  return ParaStyle::Body;
}

QFont RichEditorWidget::style_font(ParaStyle style) const {
  // The font the box has from the toolbar, not the one the last style gave
  // it: Body after a heading must not stay in the heading's face.
  const QFont base = style_combo_ != nullptr && style_combo_->parentWidget() != nullptr
                         ? style_combo_->parentWidget()->font()
                         : QFont();
  QFont font = base;
  switch (style) {
    case ParaStyle::Heading1:
    case ParaStyle::Heading2:
    case ParaStyle::Heading3:
    case ParaStyle::Quote: {
      QFont serif = base;
      serif.setStyleHint(QFont::Serif, QFont::PreferDefault);
      // The style hint alone names no face. defaultFamily() gives the family that the system picks
      // for serif, and that is put on the box's font.
      font.setFamily(serif.defaultFamily());
      if (style == ParaStyle::Quote)
        font.setItalic(true);
      else
        font.setWeight(QFont::DemiBold);
      break;
    }
    case ParaStyle::Code:
      font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      // pointSizeF() is -1 when the font was sized in pixels; the fixed font then keeps its own
      // size.
      if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF());
      break;
    case ParaStyle::Body:
      break;
  }
  return font;
}

void RichEditorWidget::apply_paragraph_style(ParaStyle style) {
  if (!page_editable()) return;
  QTextCursor cursor = paper_->textCursor();
  const QTextBlock block = cursor.block();
  // What the paragraph was is read before anything changes, because it decides which character
  // formatting has to be undone below.
  const richtext::ParagraphKind kind = richtext::paragraph_style_of(block);
  const bool was_code = kind == richtext::ParagraphKind::Code;
  const int old_level = block.blockFormat().headingLevel();
  const bool was_heading = kind == richtext::ParagraphKind::Heading && old_level >= 1 && old_level <= 3;
  const int level = style >= ParaStyle::Heading1 && style <= ParaStyle::Heading3 ? static_cast<int>(style) : 0;

  // The edit block makes the paragraph and character changes one undo step.
  cursor.beginEditBlock();
  // Only the caret's paragraph, however far the selection reaches.
  cursor.setPosition(block.position());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // setBlockFormat() replaces the whole format, so the change starts from a copy of the old one;
  // alignment and list membership survive.
  QTextBlockFormat paragraph = block.blockFormat();
  paragraph.setHeadingLevel(level);
  // Every style but Quote writes 0, which takes the indent away when a quote becomes something
  // else.
  paragraph.setLeftMargin(style == ParaStyle::Quote ? kQuoteMargin : 0.0);
  paragraph.setNonBreakableLines(style == ParaStyle::Code);
  cursor.setBlockFormat(paragraph);

  QTextCharFormat characters;
  if (level > 0) {
    // Headings 1, 2 and 3 get size steps 3, 2 and 1 above the normal text.
    characters.setProperty(QTextFormat::FontSizeAdjustment, 4 - level);
    characters.setFontWeight(QFont::Bold);
  } else if (was_heading) {
    // Only a former heading of level 1 to 3 is reset. Bold words in a Body paragraph that becomes
    // a Quote therefore stay bold.
    characters.setProperty(QTextFormat::FontSizeAdjustment, 0);
    characters.setFontWeight(QFont::Normal);
  }
  if (style == ParaStyle::Code) {
    characters.setFontFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    characters.setFontFixedPitch(true);
  } else if (was_code) {
    // Leaving Code puts the document's default family back. This is apart from the heading branch,
    // so Code to Heading 1 changes both the size and the face.
    characters.setFontFamilies(QStringList{paper_->document()->defaultFont().family()});
    characters.setFontFixedPitch(false);
  }
  // Empty for a change such as Body to Quote, where the block format does all the work.
  if (!characters.properties().isEmpty()) {
    cursor.mergeCharFormat(characters);
    // The merge above reaches existing characters. This one sets the paragraph's own character
    // format, which an empty paragraph needs for the text typed into it.
    cursor.mergeBlockCharFormat(characters);
  }
  cursor.endEditBlock();
  sync_paragraph_combo();
  paper_->setFocus();
}

void RichEditorWidget::toggle_list(bool numbered) {
  if (!page_editable()) return;
  const int wanted = numbered ? kNumberedStyle : kBulletStyle;
  QTextCursor cursor = paper_->textCursor();
  cursor.beginEditBlock();
  QTextList* list = cursor.currentList();
  // Asking for the style the list already has leaves the list; asking for the other one makes a
  // new list in that style.
  if (list != nullptr && list->format().style() == wanted) {
    QTextBlockFormat out = cursor.blockFormat();
    // Index -1 cuts the tie to the list object. Clearing the indent alone would leave the
    // paragraph a list item.
    out.setObjectIndex(-1);
    out.setIndent(0);
    cursor.setBlockFormat(out);
  } else {
    cursor.createList(static_cast<QTextListFormat::Style>(wanted));
  }
  cursor.endEditBlock();
  paper_->setTextCursor(cursor);
  paper_->setFocus();
  sync_format_state();
}

void RichEditorWidget::sync_paragraph_combo() {
  if (style_combo_ == nullptr) return;
  const int style = static_cast<int>(style_of_block(paper_->textCursor().block()));
  int index = style_combo_->findData(style);
  // A style the box does not offer falls back to the first entry. The font below is taken from the
  // entry shown, so the two agree.
  if (index < 0) index = 0;
  // Keeps the box from signalling a new index, which could be taken for the user choosing a style.
  const QSignalBlocker quiet(style_combo_);
  style_combo_->setCurrentIndex(index);
  style_combo_->setFont(style_font(static_cast<ParaStyle>(style_combo_->itemData(index).toInt())));
}

}  // namespace kiv_app
