/*
 * Builds the bar and turns clicks and typed page numbers into signals; the owner moves the page
 * and reports back through set_page. The hand and search buttons form a pair whose checked states
 * are set together in check_tool, and its two callers differ in the signals they send afterwards.
 * The engine label becomes clickable through eventFilter and opens a popover that is created on
 * first use and filled from the stored properties. The last page, total and text-layer flag are
 * kept so that the field and the label can be made again at any time.
 */
#include "app/viewers/PdfToolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/PdfIcon.h"
#include "app/viewers/PdfPropsPopover.h"
#include "app/viewers/ZoomControl.h"

namespace kiv_app {

namespace {

constexpr int kMaxPageNumber = 1000000;
constexpr int kSeparatorHeight = 18;

// Without a focus policy, a click on a tool leaves the keyboard where it was, for example in the
// page field. The shared object name is what the style sheet selects on.
QToolButton* make_tool(QWidget* parent, const QString& text, const QString& tip, bool checkable) {
  auto* tool = new QToolButton(parent);
  tool->setObjectName(QStringLiteral("pdfTool"));
  tool->setText(text);
  tool->setToolTip(tip);
  tool->setCheckable(checkable);
  tool->setFocusPolicy(Qt::NoFocus);
  tool->setFixedHeight(PdfToolbar::kToolHeight);
  return tool;
}

QFrame* make_sep(QWidget* parent) {
  auto* separator = new QFrame(parent);
  separator->setObjectName(QStringLiteral("pdfSep"));
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Plain);
  separator->setFixedHeight(kSeparatorHeight);
  return separator;
}

// The tools share one object name, so this property is what tells them apart.
void set_role(QToolButton* tool, const char* role) { tool->setProperty("role", QLatin1String(role)); }

}  // namespace

PdfToolbar::PdfToolbar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfToolbar"));
  // A QWidget subclass does not paint a style sheet's background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);

  prev_ = make_tool(this, QStringLiteral("\u2039"), tr("Previous page"), false);
  set_role(prev_, "prevPage");
  page_field_ = new QLineEdit(this);
  page_field_->setObjectName(QStringLiteral("pdfPageEdit"));
  page_field_->setAlignment(Qt::AlignCenter);
  page_field_->setFixedWidth(kPageFieldWidth);
  // QLineEdit sends returnPressed only for text its validator accepts, so an empty field or 0
  // sends nothing. The upper bound is not the page count: 999 typed in a ten-page document is
  // still reported, and the receiver has to limit it.
  page_field_->setValidator(new QIntValidator(1, kMaxPageNumber, page_field_));
  page_field_->installEventFilter(this);
  total_ = new QLabel(QStringLiteral("/ 0"), this);
  total_->setObjectName(QStringLiteral("pdfPageTotal"));
  next_ = make_tool(this, QStringLiteral("\u203a"), tr("Next page"), false);
  set_role(next_, "nextPage");
  for (QToolButton* step : {prev_, next_}) {
    // A held button sends `clicked` again and again: first after 300 ms, then every 80 ms, about
    // twelve pages a second.
    step->setAutoRepeat(true);
    step->setAutoRepeatDelay(kRepeatDelayMs);
    step->setAutoRepeatInterval(kRepeatIntervalMs);
  }
  zoom_ = new ZoomControl(this);
  hand_ = make_tool(this, QString(), tr("Hand (pan)"), true);
  set_role(hand_, "hand");
  hand_->setChecked(true);
  search_ = make_tool(this, QString(), tr("Search \u00b7 Ctrl+F"), true);
  set_role(search_, "search");
  for (QToolButton* tool : {hand_, search_}) tool->setIconSize(QSize(kToolIcon, kToolIcon));
  extract_ = make_tool(this, tr("Extract"), tr("Extract to editable view"), false);
  set_role(extract_, "extract");
  engine_ = new QLabel(this);
  engine_->setObjectName(QStringLiteral("pdfEngine"));
  engine_->setTextFormat(Qt::RichText);
  engine_->setCursor(Qt::PointingHandCursor);
  engine_->installEventFilter(this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 0);
  layout->setSpacing(4);
  for (QWidget* widget : std::initializer_list<QWidget*>{prev_, page_field_, total_, next_, make_sep(this), zoom_,
                                                         make_sep(this), hand_, search_})
    layout->addWidget(widget, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  for (QWidget* widget : std::initializer_list<QWidget*>{extract_, make_sep(this), engine_})
    layout->addWidget(widget, 0, Qt::AlignVCenter);

  set_engine_info(false);
  connect(prev_, &QToolButton::clicked, this, &PdfToolbar::prevPage);
  connect(next_, &QToolButton::clicked, this, &PdfToolbar::nextPage);
  connect(extract_, &QToolButton::clicked, this, &PdfToolbar::extractRequested);
  // A click on the tool that is already checked unchecks it, as the two are in no button group;
  // set_tool checks it again, so one of the pair stays on. `clicked` is not sent by setChecked, so
  // check_tool cannot come back here.
  connect(hand_, &QToolButton::clicked, this, [this] { set_tool(false); });
  connect(search_, &QToolButton::clicked, this, [this] { set_tool(true); });
  connect(page_field_, &QLineEdit::returnPressed, this, [this] {
    bool ok = false;
    const int page1 = page_field_->text().toInt(&ok, 10);
    if (ok && page1 > 0) emit pageEntered(page1);
  });
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &PdfToolbar::apply_theme);
  apply_theme();
}

void PdfToolbar::set_page(int current, int total) {
  current_ = current;
  total_pages_ = total;
  total_->setText(QStringLiteral("/ %1").arg(total));
  // Replaces whatever is in the field, including a number still being typed.
  restore_page_field();
  // With 5 pages, page 0 disables the back step and page 4 the forward step; with no pages both
  // are disabled.
  prev_->setEnabled(total > 0 && current > 0);
  next_->setEnabled(total > 0 && current < total - 1);
}

// Goes back to the page last given to set_page, which drops an unfinished entry.
void PdfToolbar::restore_page_field() {
  const QSignalBlocker blocker(page_field_);
  page_field_->setText(total_pages_ < 1 ? QString() : QString::number(current_ + 1));
}

void PdfToolbar::bind_zoom(ZoomModel* model) { zoom_->bind(model); }

void PdfToolbar::focus_page_field() {
  page_field_->setFocus(Qt::OtherFocusReason);
  page_field_->selectAll();
}

void PdfToolbar::set_doc_props(const PdfDocProps& props) {
  props_ = props;
  if (popover_ != nullptr && popover_->isVisible()) popover_->set_props(props_);
}

// The label is rich text, so the translated part is escaped before it goes into the markup. The
// colours are written into the text itself, which is why a theme change has to build it again.
void PdfToolbar::set_engine_info(bool has_text_layer) {
  has_text_layer_ = has_text_layer;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString layer =
      tr("text layer %1").arg(has_text_layer ? QStringLiteral("\u2713") : QStringLiteral("\u2717")).toHtmlEscaped();
  engine_->setText(QStringLiteral("<span style=\"color:%1\">Qt PDF</span> \u00b7 %2 <span style=\"color:%3\">\u25be</span>")
                       .arg(tokens.accent.name(), layer, tokens.textFaint.name()));
}

// The time check is skipped until the popover has been dismissed once, as the timer is not valid
// before that. A press 5 ms after a dismissal leaves it closed, one 300 ms after opens it again.
void PdfToolbar::toggle_props_popover() {
  if (popover_ != nullptr && popover_->isVisible()) {
    popover_->close();
    return;
  }
  // The press that just dismissed it must not open it again.
  if (since_dismissed_.isValid() && since_dismissed_.elapsed() < kReopenBlockMs) return;
  open_props_popover();
}

void PdfToolbar::open_props_popover() {
  // The popover is kept after closing and reused, so the signal is connected just once.
  if (popover_ == nullptr) {
    popover_ = new PdfPropsPopover(this);
    connect(popover_, &PdfPropsPopover::dismissed, this, [this] { since_dismissed_.restart(); });
  }
  popover_->set_props(props_);
  // Right edges are aligned: if the label ends at x = 1000, the 296-pixel popover starts at 704, 6
  // pixels below the label.
  const QPoint corner = engine_->mapToGlobal(QPoint(engine_->width(), engine_->height() + kPopoverGap));
  popover_->move(corner.x() - popover_->width(), corner.y());
  popover_->show();
}

void PdfToolbar::check_tool(bool search) {
  {
    // The buttons' own toggle signals are held back, so listeners hear of a change only through
    // the bar's signals.
    const QSignalBlocker hand_blocker(hand_);
    const QSignalBlocker search_blocker(search_);
    hand_->setChecked(!search);
    search_->setChecked(search);
  }
  // The icon colours depend on the checked states, so this comes after both are set.
  retint_tools();
}

void PdfToolbar::set_tool(bool search) {
  check_tool(search);
  emit toolChanged(!search);
  emit searchToggled(search);
}

// Lets the owner put the tools back while it closes the find bar. Sending searchToggled here would
// ask it to close the bar once more, and the two would call each other without end.
void PdfToolbar::set_search_active(bool active) {
  check_tool(active);
  emit toolChanged(!active);
}

void PdfToolbar::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // All seven values go in with one arg call, which replaces the placeholders in a single pass, so
  // a value containing a percent sign is not expanded again. The border and the dim accent go
  // through css_rgba because QColor::name() leaves out the alpha.
  setStyleSheet(
      QStringLiteral(
          "QWidget#pdfToolbar { background:%1; border-bottom:1px solid %2; }"
          "QToolButton#pdfTool { border:none; border-radius:%3px; padding:2px 8px; background:transparent; "
          "color:%4; font-size:13px; }"
          "QToolButton#pdfTool:checked, QToolButton#pdfTool:hover { background:%5; }"
          "QToolButton#pdfTool:disabled { color:%7; }"
          "QLineEdit#pdfPageEdit { border:1px solid %2; border-radius:%3px; padding:2px 6px; "
          "background:transparent; color:%4; font-family:%6; }"
          "QLabel#pdfPageTotal { color:%7; font-family:%6; }"
          "QLabel#pdfEngine { color:%7; font-family:%6; font-size:11px; padding:2px 8px; border-radius:%3px; "
          "background:transparent; }"
          "QLabel#pdfEngine:hover { background:%5; }"
          "QFrame#pdfSep { color:%2; }")
          .arg(tokens.chrome2.name(), css_rgba(tokens.border), QString::number(tokens.radius - 1),
               tokens.text.name(), css_rgba(tokens.accentDim), tokens.mono, tokens.textFaint.name()));
  // The label's markup and the tool icons carry their own colours, which the style sheet does not
  // reach.
  set_engine_info(has_text_layer_);
  retint_tools();
}

void PdfToolbar::retint_tools() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  hand_->setIcon(pdf_icon(PdfGlyph::Hand, hand_->isChecked() ? tokens.accent : tokens.textDim, kToolIcon));
  search_->setIcon(pdf_icon(PdfGlyph::Search, search_->isChecked() ? tokens.accent : tokens.textDim, kToolIcon));
}

// Returning true ends the handling of the event: the press does not go on to the label, nor Escape
// to the field.
bool PdfToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == engine_ && event->type() == QEvent::MouseButtonPress) {
    toggle_props_popover();
    return true;
  }
  if (watched == page_field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    restore_page_field();
    page_field_->clearFocus();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiv_app
