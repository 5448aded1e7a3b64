/*
 * Turns the document's properties into a flat list of rows and paints them. set_props rebuilds the
 * rows, fixes the height from them and asks for a repaint; paintEvent then walks the same list.
 * content_height and paintEvent add up the same heights separately, so a change to one needs the
 * same change in the other. Colours are read from the theme at each paint, so a theme change needs
 * no more than an update.
 */
#include "app/viewers/PdfPropsPopover.h"

#include <QPainter>
#include <initializer_list>
#include <utility>

#include "app/theme/ThemeManager.h"
#include "app/widgets/MonoFont.h"
#include "app/widgets/PopupCard.h"
#include "app/widgets/PopupDismissal.h"

namespace kiv_app {

namespace {

constexpr int kLeft = 12;
constexpr int kLabelWidth = 92;
// Labels end at 12 + 92 = 104; values run from 112 to 284, which leaves 12 of the 296 pixels free
// on the right, as on the left.
constexpr int kValueLeft = 112;
constexpr int kValueWidth = 172;
constexpr int kValuePixels = 11;
constexpr int kTitlePixels = 11;
const QRect kTitleRect{12, 8, 272, 22};
constexpr qreal kTitleSpacing = 0.6;
constexpr int kSeparatorOffset = 5;

}  // namespace

PdfPropsPopover::PdfPropsPopover(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      dismissal_(new PopupDismissal(this, [this] { emit dismissed(); })) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Pixels that the painting leaves untouched show what is behind the window.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(kWidth);
  setFixedHeight(kEmptyHeight);
  // QWidget::update has several overloads; qOverload<> picks the one without arguments.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

bool PdfPropsPopover::filtering() const { return dismissal_->filtering(); }

void PdfPropsPopover::set_props(const PdfDocProps& props) {
  rebuild(props);
  setFixedHeight(content_height());
  update();
}

void PdfPropsPopover::rebuild(const PdfDocProps& props) {
  rows_.clear();
  using Entry = std::pair<QString, const QString*>;
  // The entries point into `props`, which is enough because the rows copy the texts before the
  // call ends. The accent is found by comparing addresses, not texts, so another value that
  // happens to read the same is not coloured.
  auto add_group = [this](std::initializer_list<Entry> entries, const QString* accent) {
    bool first = true;
    for (const auto& [label, value] : entries) {
      if (value->isEmpty()) continue;
      // The separator waits for the group's first row with a value, and is added only when rows
      // stand above it. With just Pages and Engine set, the list is Pages, separator, Engine.
      if (first && !rows_.isEmpty()) rows_.append(Row{{}, {}, false, true});
      first = false;
      rows_.append(Row{label, *value, value == accent, false});
    }
  };
  add_group({{tr("Title"), &props.title},
             {tr("Author"), &props.author},
             {tr("Created"), &props.created},
             {tr("Modified"), &props.modified}},
            nullptr);
  add_group({{tr("Pages"), &props.pages},
             {tr("Page size"), &props.page_size},
             {tr("File size"), &props.file_size},
             {tr("PDF version"), &props.pdf_version}},
            nullptr);
  add_group({{tr("Engine"), &props.engine}, {tr("Text layer"), &props.text_layer}, {tr("Protection"), &props.protection}},
            &props.engine);
}

// Three value rows and one separator give 30 + 8 + 3 * 22 + 11 = 115 pixels.
int PdfPropsPopover::content_height() const {
  if (rows_.isEmpty()) return kEmptyHeight;
  int height = kTitleHeight + kBottomPadding;
  for (const Row& row : rows_) height += row.separator ? kSeparatorHeight : kRowHeight;
  return height;
}

void PdfPropsPopover::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint_popup_card(painter, rect(), tokens);

  // Fonts by pixel size, whatever the application's font: the columns are
  // fixed.
  QFont title = font();
  title.setPixelSize(kTitlePixels);
  title.setWeight(QFont::Bold);
  title.setLetterSpacing(QFont::AbsoluteSpacing, kTitleSpacing);
  painter.setFont(title);
  painter.setPen(tokens.textFaint);
  painter.drawText(kTitleRect, Qt::AlignLeft | Qt::AlignVCenter, tr("DOCUMENT PROPERTIES"));

  QFont label_font = font();
  label_font.setPixelSize(tokens.uiFont);
  const QFont value_font = mono_font(tokens.mono, kValuePixels);
  int y = kTitleHeight;
  for (const Row& row : rows_) {
    if (row.separator) {
      // Five pixels above and five below the line make up the separator's 11; the outermost pixel
      // column on each side is left alone.
      painter.fillRect(QRect(1, y + kSeparatorOffset, kWidth - 2, 1), tokens.border);
      y += kSeparatorHeight;
      continue;
    }
    painter.setFont(label_font);
    painter.setPen(tokens.textFaint);
    painter.drawText(QRect(kLeft, y, kLabelWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.label);
    painter.setFont(value_font);
    painter.setPen(row.accent ? tokens.accent : tokens.text);
    painter.drawText(QRect(kValueLeft, y, kValueWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.value);
    y += kRowHeight;
  }
}

}  // namespace kiv_app
