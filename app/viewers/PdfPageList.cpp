/*
 * Shows a column of numbered page cards and reports the one clicked. Rows are 0-based page indexes
 * and the text is the 1-based number. The list items hold all state: the selection marks the
 * current page and kMatchRole the pages with search matches, and PdfThumbDelegate paints both from
 * there. set_page_count rebuilds the items, so the current page and the match pages have to be set
 * again after it.
 */
#include "app/viewers/PdfPageList.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

constexpr QSize kItemSize{112, 124};
constexpr int kCardWidth = 96;
constexpr int kCardHeight = 100;
constexpr int kCardTop = 8;
constexpr int kCardInset = 95;  // centres the card in the item
constexpr qreal kCardRadius = 2;
constexpr int kNumberTop = 109;
constexpr int kNumberPixels = 11;

// A page-shaped card with the page number under it.
class PdfThumbDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return kItemSize; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    const QRect& r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // QRect::right() is left + width - 1, so an item 112 wide gives (111 - 95) / 2 = 8, which
    // leaves 8 pixels on either side of the 96-pixel card.
    const QRect card(r.left() + (r.right() - r.left() - kCardInset) / 2, r.top() + kCardTop, kCardWidth, kCardHeight);
    painter->setBrush(tokens.sheet);
    painter->setPen(selected ? QPen(tokens.accent, 2) : QPen(tokens.border, 1));
    painter->drawRoundedRect(card, kCardRadius, kCardRadius, Qt::AbsoluteSize);
    // A second fill over the same rectangle, apart from the pen chosen above, so one card can be
    // both selected and a match.
    if (index.data(PdfPageList::kMatchRole).toBool()) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(tokens.match);
      painter->drawRoundedRect(card, kCardRadius, kCardRadius, Qt::AbsoluteSize);
    }
    QFont number = option.font;
    number.setPixelSize(kNumberPixels);
    painter->setFont(number);
    painter->setPen(selected ? tokens.accent : tokens.sheetInkDim);
    // The card covers rows 8 to 107 of the item and the number gets rows 109 to 122, 14 pixels for
    // an 11-pixel font. A taller card or font needs kItemSize changed with it.
    painter->drawText(QRect(QPoint(r.left(), r.top() + kNumberTop), QPoint(r.right(), r.bottom() - 1)),
                      Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
};

}  // namespace

PdfPageList::PdfPageList(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kWidth);
  head_ = new QLabel(tr("Pages"), this);
  head_->setObjectName(QStringLiteral("pdfPanelHead"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("pdfPageList"));
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the list measure one item and reuse its size, which holds as long as sizeHint returns the
  // same value for all rows.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new PdfThumbDelegate(list_));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(head_);
  layout->addWidget(list_, 1);

  // Tied to clicks and not to the current row, so set_current_page does not send pageActivated
  // back to the caller.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit pageActivated(list_->row(item)); });
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &PdfPageList::apply_theme);
  // The signal covers later changes only; the first style has to be set here.
  apply_theme();
}

PdfPageList::~PdfPageList() {
  // The delegate is the list's child; the list must not paint through it
  // while the children go.
  list_->setItemDelegate(nullptr);
}

void PdfPageList::set_page_count(int count) {
  list_->clear();
  // A count of 0 or less leaves the list empty.
  for (int page = 1; page <= count; ++page) list_->addItem(QString::number(page));
}

void PdfPageList::set_current_page(int page) {
  if (page < 0 || page >= list_->count()) return;
  // Keeps the list's own signals quiet while the row follows the view. The explicit viewport
  // update below makes sure the cards are repainted.
  const QSignalBlocker blocker(list_);
  list_->setCurrentRow(page);
  list_->scrollToItem(list_->item(page), QAbstractItemView::PositionAtCenter);
  list_->viewport()->update();
}

void PdfPageList::set_match_pages(const QSet<int>& pages) {
  // Writes false as well as true, so marks from an earlier search go away; an empty set clears
  // them all.
  for (int row = 0; row < list_->count(); ++row) list_->item(row)->setData(kMatchRole, pages.contains(row));
  list_->viewport()->update();
}

int PdfPageList::page_count() const { return list_->count(); }

void PdfPageList::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // The selectors rely on the object names given in the constructor. QColor::name() writes #rrggbb
  // without alpha; the border colour goes through css_rgba instead.
  setStyleSheet(QStringLiteral("QLabel#pdfPanelHead { color:%1; background:%2; padding:8px 10px; font-size:11px; "
                               "font-weight:600; letter-spacing:0.6px; }"
                               "QListWidget#pdfPageList { background:%2; border:none; border-right:1px solid %3; }")
                    .arg(tokens.textDim.name(), tokens.panel.name(), css_rgba(tokens.border)));
  // The style sheet does not reach the cards: the delegate reads the theme tokens at each paint,
  // so a repaint is enough to recolour them.
  list_->viewport()->update();
}

}  // namespace kiv_app
