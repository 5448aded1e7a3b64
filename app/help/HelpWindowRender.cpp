/*
 * Turns an article's Markdown into the styled page in `view` and marks places in it. render()
 * loads the text, lets Qt import it, restyles blocks and then tables, adds the header, fits the
 * margins, forces the layout and scrolls. Colours are written into the document's formats, so new
 * theme colours need a new render. Search hits and the heading flash are extra selections instead:
 * they share one list in the view, so setting either replaces the other, and a non-empty `query`
 * means the list belongs to the search.
 */
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <optional>

#include "app/help/ChipObject.h"
#include "app/help/HelpArticles.h"
#include "app/help/HelpSearch.h"
#include "app/help/HelpWindow.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app::help {

namespace {

struct HeadingStyle {
  int size_adjustment;  // Qt's relative font size steps
  int top_margin;
  int bottom_margin;
};

// Levels 1 to 6; deeper levels use the last row.
constexpr std::array<HeadingStyle, 6> kHeadings{{
    {3, 8, 12},
    {1, 26, 6},
    {0, 18, 4},
    {0, 14, 4},
    {0, 14, 4},
    {0, 14, 4},
}};

constexpr int kHeadingWeight = 600;
constexpr int kParagraphLineHeight = 162;  // percent
constexpr int kTableLineHeight = 150;
constexpr int kListItemMargin = 4;
constexpr int kParagraphMargin = 10;
constexpr int kChipLineBottomMargin = 16;
constexpr int kFlashDuration = 1500;  // ms

// The reading column: margins around the text, 740 px wide from a
// viewport of 836 px up.
constexpr int kColumnTop = 30;
constexpr int kColumnBottom = 40;
constexpr int kColumnLeft = 48;
constexpr int kColumnViewport = 836;
constexpr int kColumnRightOffset = 788;

// Label and value travel in the format of a single placeholder character. The document's plain
// text holds neither, so highlight_query() does not find words inside a chip.
QTextCharFormat chip(const QString& label, const QString& value) {
  QTextCharFormat format;
  format.setObjectType(kChipObjectType);
  format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
  format.setProperty(kChipLabelProperty, label);
  format.setProperty(kChipValueProperty, value);
  return format;
}

bool is_code_block(const QTextBlockFormat& format) {
  return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage);
}

// A cursor of `on`'s document selecting [start, end).
QTextCursor range(QTextCursor on, int start, int end) {
  QTextCursor cursor = on;
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  return cursor;
}

// Merges `format` into the block's text, leaving link anchors their own
// colour, and into the block's own character format. The fragments are
// collected first: merging can split or join them.
void merge_text(const QTextBlock& block, const QTextCharFormat& format) {
  QTextCharFormat without_colour = format;
  without_colour.clearForeground();
  struct Span {
    int start;
    int end;
    bool anchor;
  };
  QList<Span> spans;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.isValid())
      spans.append({fragment.position(), fragment.position() + fragment.length(), fragment.charFormat().isAnchor()});
  }
  // Merging formats moves no characters, so the positions collected above stay correct from one
  // span to the next.
  for (const Span& span : spans)
    range(QTextCursor(block), span.start, span.end).mergeCharFormat(span.anchor ? without_colour : format);
  QTextCursor(block).mergeBlockCharFormat(format);
}

// Gives the block's fixed-pitch spans the view's font families instead of
// the importer's fixed font and size, and `background` when it is valid.
void restyle_code(const QTextBlock& block, const QStringList& families, const QColor& background) {
  struct Span {
    int start;
    int end;
    QTextCharFormat format;
  };
  QList<Span> spans;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid() || !fragment.charFormat().fontFixedPitch()) continue;
    QTextCharFormat format = fragment.charFormat();
    format.clearProperty(QTextFormat::FontPointSize);
    format.setFontFamilies(families);
    if (background.isValid()) format.setBackground(background);
    spans.append({fragment.position(), fragment.position() + fragment.length(), format});
  }
  // Replaces the format instead of merging it: a merge adds properties but cannot take one away,
  // so the imported point size would stay.
  for (const Span& span : spans) range(QTextCursor(block), span.start, span.end).setCharFormat(span.format);
}

// The heading and code tests come before the table test, so a heading or code block inside a table
// cell is still styled as such.
void restyle_block(const QTextBlock& block, const QStringList& families, const ThemeTokens& tokens) {
  QTextBlockFormat format = block.blockFormat();
  const int level = format.headingLevel();
  const bool code = is_code_block(format);
  QTextCursor cursor(block);
  if (level > 0) {
    // Level 2 reads row 1, with margins 26 and 6. Level 8 is capped at 6 and reads row 5.
    const HeadingStyle& style = kHeadings[std::min<size_t>(size_t(level), kHeadings.size()) - 1];
    QTextCharFormat heading;
    heading.setProperty(QTextFormat::FontSizeAdjustment, style.size_adjustment);
    heading.setFontWeight(kHeadingWeight);
    merge_text(block, heading);
    format.setTopMargin(style.top_margin);
    format.setBottomMargin(style.bottom_margin);
  } else if (code) {
    format.setBackground(tokens.chrome2);
  } else if (cursor.currentTable() != nullptr) {
    // Cell text gets no block margins here: its spacing comes from the padding set in
    // restyle_tables().
    format.setLineHeight(kTableLineHeight, QTextBlockFormat::ProportionalHeight);
  } else {
    format.setLineHeight(kParagraphLineHeight, QTextBlockFormat::ProportionalHeight);
    const int margin = block.textList() != nullptr ? kListItemMargin : kParagraphMargin;
    format.setTopMargin(margin);
    format.setBottomMargin(margin);
  }
  cursor.setBlockFormat(format);
  // Comes after merge_text() because it copies the spans' current formats, and so keeps a
  // heading's size step and weight. Code blocks pass an invalid colour, since their background is
  // already on the block itself.
  restyle_code(block, families, code ? QColor() : tokens.chrome2);
}

// Tables at the top level of the document get ruled rows and a shaded
// header row; tables inside other frames keep Qt's look.
void restyle_tables(QTextDocument* document, const ThemeTokens& tokens) {
  QTextCharFormat header_text;
  header_text.setForeground(tokens.textDim);
  header_text.setFontWeight(kHeadingWeight);
  for (QTextFrame* frame : document->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr) continue;
    QTextTableFormat format = table->format();
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setTopMargin(12);
    format.setBottomMargin(12);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    table->setFormat(format);
    for (int row = 0; row < table->rows(); ++row) {
      for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(row, column);
        QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
        cell_format.setTopPadding(7);
        cell_format.setBottomPadding(7);
        cell_format.setLeftPadding(10);
        cell_format.setRightPadding(10);
        cell_format.setBottomBorder(1);
        cell_format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cell_format.setBottomBorderBrush(row == 0 ? tokens.borderStrong : tokens.border);
        if (row == 0) cell_format.setBackground(tokens.chrome2);
        cell.setFormat(cell_format);
        if (row == 0)
          range(cell.firstCursorPosition(), cell.firstCursorPosition().position(),
                cell.lastCursorPosition().position())
              .mergeCharFormat(header_text);
      }
    }
  }
}

QString kind_of(const QString& type) {
  if (type == QLatin1String("task")) return HelpWindow::tr("Task");
  if (type == QLatin1String("concept")) return HelpWindow::tr("Concept");
  if (type == QLatin1String("reference")) return HelpWindow::tr("Reference");
  return type;
}

}  // namespace

int HelpWindow::scroll() const { return view->verticalScrollBar()->value(); }

// Shows `target` without touching the history. Callers must update the lists first, because the
// buttons' states are read from them at once. An empty slug means the home page.
void HelpWindow::render(const HelpTarget& target, int scroll_to) {
  has_page = true;
  back_button->setEnabled(!back_list.isEmpty());
  forward_button->setEnabled(!forward_list.isEmpty());

  std::optional<Article> article;
  QString markdown;
  if (!target.slug.isEmpty()) {
    article = load_article(lang, target.slug);
    if (!article) {
      // A missing article still becomes `current`, so navigate() later saves it like any other
      // visit. The previous document stays in `view`, behind the not-found page.
      current = target;
      show_not_found(target.anchor.isEmpty() ? target.slug : target.slug + QLatin1Char('#') + target.anchor);
      return;
    }
    markdown = article->body;
  } else {
    markdown = load_home(lang);
  }

  current = target;
  page = kArticlePage;
  pages->setCurrentIndex(kArticlePage);
  view->setExtraSelections({});
  // Callers that want hits marked must set `query` again after this call, as open_result() and
  // apply_theme() do.
  query.clear();

  QTextDocument* document = view->document();
  document->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                  QTextDocument::MarkdownNoHTML));
  body_start = 0;
  {
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const QStringList families = view->font().families();
    QTextCursor edit(document);
    // The edit block holds back layout updates until endEditBlock(), so the many format changes
    // are handled together.
    edit.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
      restyle_block(block, families, tokens);
    restyle_tables(document, tokens);
    // The header comes after the restyling, or restyle_block() would put paragraph margins on the
    // breadcrumb and the chip line.
    if (article) add_header(article->meta, section_of.value(target.slug));
    edit.endEditBlock();
  }

  // Margins come first: they set the text width, and with it the line breaks and heights that the
  // forced layout computes.
  fit_column();
  view->setTextCursor(QTextCursor(document));
  // The whole layout now, so the scroll range is final before scrolling.
  document->documentLayout()->blockBoundingRect(document->lastBlock());
  select_in_tree(target.slug);

  // The anchor maps to a heading's ordinal, counted from 0. No article, no anchor or an unknown
  // anchor gives -1, and scroll_to is used; a known anchor wins over scroll_to.
  const int heading = article && !target.anchor.isEmpty() ? article->anchors.value(target.anchor, -1) : -1;
  if (heading >= 0)
    highlight_heading(heading);
  else
    view->verticalScrollBar()->setValue(scroll_to);
}

void HelpWindow::add_header(const ArticleMeta& meta, const QString& section_label) {
  QTextDocument* document = view->document();
  const QTextBlock heading = document->begin();
  // Without a level 1 heading in front, the article gets no header and body_start stays 0.
  if (heading.blockFormat().headingLevel() != 1) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();

  QTextCharFormat breadcrumb;
  breadcrumb.setForeground(tokens.textFaint);
  breadcrumb.setProperty(QTextFormat::FontSizeAdjustment, -1);
  // A block inserted at the start keeps the first block's format for the
  // empty part before it: the heading's formats go with its text to the
  // second block, and the first one becomes the plain breadcrumb line.
  QTextCursor cursor(document);
  cursor.insertBlock(heading.blockFormat(), heading.charFormat());
  cursor.movePosition(QTextCursor::Start);
  cursor.setBlockFormat(QTextBlockFormat());
  cursor.setBlockCharFormat(breadcrumb);
  cursor.insertText(tr("Help") + QLatin1String(" / ") + section_label, breadcrumb);
  const QTextBlock title = document->begin().next();
  // Search marks start here, so words in the breadcrumb are not marked. With "Help / Setup" the
  // first block holds 12 characters and a separator, so the title begins at 13.
  body_start = title.position();

  QTextCursor chips_at(title);
  chips_at.movePosition(QTextCursor::EndOfBlock);
  QTextBlockFormat chip_line;
  chip_line.setLineHeight(kParagraphLineHeight, QTextBlockFormat::ProportionalHeight);
  chip_line.setBottomMargin(kChipLineBottomMargin);
  // The empty character format keeps the title's size and weight from carrying over to the chip
  // line.
  chips_at.insertBlock(chip_line, QTextCharFormat());
  const QString object(QChar::ObjectReplacementCharacter);
  const QString separator = QStringLiteral(" · ");
  chips_at.insertText(object, chip(QString(), kind_of(meta.type)));
  chips_at.insertText(object, chip(tr("Applies to"), meta.applies_to.join(separator)));
  chips_at.insertText(object, chip(tr("Modes"), meta.modes.join(separator)));
  if (meta.updated.isValid()) {
    //: the format of an article's update date
    const QString date = meta.updated.toString(tr("yyyy-MM-dd"));
    chips_at.insertText(tr("updated %1").arg(date), breadcrumb);
  }

  const QTextBlock lead = chips_at.block().next();
  // Only a plain paragraph right after the chips becomes the lead. A heading, list item, code
  // block, table cell or the end of the document leaves the article without one.
  if (!lead.isValid() || lead.blockFormat().headingLevel() > 0 || lead.textList() != nullptr ||
      is_code_block(lead.blockFormat()) || QTextCursor(lead).currentTable() != nullptr)
    return;
  QTextCharFormat lead_format;
  lead_format.setForeground(tokens.textDim);
  lead_format.setProperty(QTextFormat::FontSizeAdjustment, 1);
  merge_text(lead, lead_format);
}

void HelpWindow::fit_column() {
  QTextFrame* root = view->document()->rootFrame();
  const QTextFrameFormat was = root->frameFormat();
  QTextFrameFormat format = was;
  format.setTopMargin(kColumnTop);
  format.setBottomMargin(kColumnBottom);
  format.setLeftMargin(kColumnLeft);
  // A viewport of 1000 px gives a right margin of 1000 - 788 = 212, and 1000 - 48 - 212 leaves 740
  // for text. At 600 px the margin stays at 836 - 788 = 48, and the text narrows to 504.
  format.setRightMargin(std::max(view->viewport()->width(), kColumnViewport) - kColumnRightOffset);
  if (format != was) root->setFrameFormat(format);
}

void HelpWindow::highlight_query(bool scroll_to_first) {
  if (query.isEmpty()) return;
  QTextDocument* document = view->document();
  // Positions in the folded text are used as document positions, so this relies on fold() keeping
  // the text's length.
  const QString text = fold(document->toPlainText());
  const QString needle = fold(query);
  const QColor background = ThemeManager::instance().tokens().match;
  QList<QTextEdit::ExtraSelection> selections;
  // Each step skips the whole needle, so hits do not overlap: "aa" is marked once in "aaa" and
  // twice in "aaaa".
  for (qsizetype at = text.indexOf(needle, body_start); at >= 0; at = text.indexOf(needle, at + needle.size())) {
    QTextEdit::ExtraSelection selection;
    selection.cursor = range(QTextCursor(document), int(at), int(at + needle.size()));
    selection.format.setBackground(background);
    selections.append(selection);
  }
  view->setExtraSelections(selections);
  if (scroll_to_first && !selections.isEmpty()) {
    view->setTextCursor(selections.first().cursor);
    view->ensureCursorVisible();
  }
}

// `heading` counts headings of any level in document order. add_header() adds none, so the numbers
// hold with or without the header.
void HelpWindow::highlight_heading(int heading) {
  QTextDocument* document = view->document();
  int seen = 0;
  QTextBlock block = document->begin();
  for (; block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() <= 0) continue;
    if (seen == heading) break;
    ++seen;
  }
  if (!block.isValid()) return;

  // Needs the full layout that render() forces: with a shorter scroll range the bar would cut the
  // value off.
  view->verticalScrollBar()->setValue(int(document->documentLayout()->blockBoundingRect(block).top()));
  QTextEdit::ExtraSelection selection;
  selection.cursor = QTextCursor(block);
  selection.format.setProperty(QTextFormat::FullWidthSelection, true);
  selection.format.setBackground(ThemeManager::instance().tokens().accentDim);
  view->setExtraSelections({selection});

  const QString slug = current.slug;
  // The flash ends by itself, unless another article is open by then or a search has put its own
  // marks in the list. Passing `this` as context drops the call if the window is destroyed first.
  QTimer::singleShot(kFlashDuration, this, [this, slug] {
    if (current.slug == slug && query.isEmpty()) view->setExtraSelections({});
  });
}

}  // namespace kiv_app::help
