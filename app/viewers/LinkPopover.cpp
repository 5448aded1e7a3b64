/*
 * Shows a link's address in a text field above three rows that are painted, not built from
 * widgets. Mouse positions go through row_at, which tests the same rectangles paintEvent draws, so
 * what is highlighted is also what is pressed. A choice emits its own signal first and then calls
 * finish, which emits dismissed and closes the window. hover_ carries the row under the mouse from
 * mouseMoveEvent to the next paint.
 */
#include "app/viewers/LinkPopover.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/LinkIcon.h"
#include "app/widgets/MonoFont.h"
#include "app/widgets/PopupCard.h"
#include "app/widgets/PopupDismissal.h"

namespace kiv_app {

namespace {

constexpr int kFieldMonoPixels = 11;
constexpr int kRowIcon = 14;
// The field leaves 10 pixels on either side: 10 + 244 + 10 is kWidth. It ends 7 pixels above
// kRowsTop.
const QRect kFieldRect{10, 8, 244, 28};

}  // namespace

LinkPopover::LinkPopover(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      edit_(new QLineEdit(this)),
      lead_action_(new QAction(this)),
      dismissal_(new PopupDismissal(this, [this] { emit dismissed(); })) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, move events come only while a button is held, and the rows would not light
  // up under a passing mouse.
  setMouseTracking(true);
  setFixedSize(kWidth, kTotalHeight);
  edit_->setGeometry(kFieldRect);
  edit_->setFont(mono_font(kFieldMonoPixels));
  edit_->setClearButtonEnabled(false);
  edit_->addAction(lead_action_, QLineEdit::LeadingPosition);
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    emit urlEntered(current_url());
    finish();
  });
  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &LinkPopover::apply_theme);
}

void LinkPopover::set_url(const QString& url) { edit_->setText(url); }

QString LinkPopover::current_url() const { return edit_->text().trimmed(); }

bool LinkPopover::filtering() const { return dismissal_->filtering(); }

void LinkPopover::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // Each chained arg fills the lowest placeholder still left, so the order matters: border colour,
  // radius, then background and text colour together.
  edit_->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid %1; border-radius:%2px; background:%3; color:%4; "
                                      "padding:2px 6px; }")
                           .arg(tokens.accent.name())
                           .arg(tokens.radius - 1)
                           .arg(css_rgba(tokens.accentDim), tokens.text.name()));
  lead_action_->setIcon(link_icon(LinkGlyph::Link, tokens.accent, kRowIcon));
  open_icon_ = link_icon(LinkGlyph::OpenExternal, tokens.textDim, kRowIcon);
  copy_icon_ = link_icon(LinkGlyph::Copy, tokens.textDim, kRowIcon);
  break_icon_ = link_icon(LinkGlyph::Unlink, tokens.danger, kRowIcon);
  update();
}

// The open row covers y 43 to 69, the copy row 70 to 96 and the break row 108 to 134. So y = 75 is
// the copy row, while y = 100, in the gap around the divider, is no row.
int LinkPopover::row_at(const QPoint& point) {
  if (action_rect(OpenRow).contains(point)) return OpenRow;
  if (action_rect(CopyRow).contains(point)) return CopyRow;
  if (break_rect().contains(point)) return BreakRow;
  return NoRow;
}

void LinkPopover::finish() {
  emit dismissed();
  close();
}

void LinkPopover::mousePressEvent(QMouseEvent* event) {
  switch (row_at(event->position().toPoint())) {
    case OpenRow:
      emit openRequested(current_url());
      break;
    case CopyRow:
      emit copyRequested(current_url());
      break;
    case BreakRow:
      emit breakRequested();
      break;
    default:
      // A press beside the rows chooses nothing and leaves the popover open.
      QWidget::mousePressEvent(event);
      return;
  }
  finish();
}

void LinkPopover::mouseMoveEvent(QMouseEvent* event) {
  const int row = row_at(event->position().toPoint());
  setCursor(row == NoRow ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The repaint is skipped while the mouse stays within one row.
  if (row == hover_) return;
  hover_ = row;
  update();
}

void LinkPopover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    finish();
    return;
  }
  QWidget::keyPressEvent(event);
}

void LinkPopover::showEvent(QShowEvent* event) {
  // The same window can be shown again after a choice closed it; without the reset, the row chosen
  // last would still be highlighted.
  hover_ = NoRow;
  QWidget::showEvent(event);
  raise();
  activateWindow();
  edit_->setFocus(Qt::PopupFocusReason);
  edit_->selectAll();
}

void LinkPopover::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The card goes first, as the rows and the divider are painted over it.
  paint_popup_card(painter, rect(), tokens);

  paint_menu_row(painter, action_rect(OpenRow), open_icon_, font(), tr("Open in browser"), tokens.text, {},
                 hover_ == OpenRow, tokens);
  paint_menu_row(painter, action_rect(CopyRow), copy_icon_, font(), tr("Copy address"), tokens.text, {},
                 hover_ == CopyRow, tokens);
  painter.fillRect(QRect(1, kDividerY, kWidth - 1, 1), tokens.border);
  paint_menu_row(painter, break_rect(), break_icon_, font(), tr("Break link"), tokens.danger,
                 QStringLiteral("Ctrl \u21e7 K"), hover_ == BreakRow, tokens);
}

}  // namespace kiv_app
