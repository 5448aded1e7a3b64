/*
 * Builds a frameless dialog as one fixed-width card of header, body and footer, which a subclass
 * fills through the setters. The constructor creates the widgets, lays them out and only then
 * applies the theme, since styling needs the shadow and the card to exist. Style rules find their
 * widgets by object name, so a name set here and its selector in the style sheet must change
 * together. Later theme changes run the same styling again.
 */
#include "app/viewers/RichDialogCard.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/MonoFont.h"

namespace kiv_app {

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kHeaderIcon = 15;
constexpr int kButtonHeight = 28;
constexpr int kFieldHeight = 30;
constexpr int kSmallMonoPixels = 11;

// Works on a copy of the base font, so the family stays and only the pixel size and the weight
// change.
QFont sized_font(const QFont& base, int pixels, int weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(QFont::Weight(weight));
  return font;
}

QLabel* mono_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(mono_font(kSmallMonoPixels));
  return label;
}

QPushButton* footer_button(const QString& name, const QString& text, int weight, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedHeight(kButtonHeight);
  button->setFont(sized_font(button->font(), 12, weight));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Members are initialised in the order the header declares them, and later ones take earlier ones
// as parents: the card comes before its shadow and header, the header before its labels, the
// footer before its buttons. Reordering the declarations would hand out pointers not yet set.
RichDialogCard::RichDialogCard(int card_width, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      card_(new QFrame(this)),
      shadow_(new QGraphicsDropShadowEffect(card_)),
      header_(new QWidget(card_)),
      icon_label_(new QLabel(header_)),
      title_label_(new QLabel(header_)),
      kbd_label_(mono_label(header_)),
      body_(new QVBoxLayout),
      footer_(new QWidget(card_)),
      footer_hint_(mono_label(footer_)),
      cancel_button_(footer_button(QStringLiteral("cardCancel"), tr("Cancel"), 400, footer_)),
      primary_button_(footer_button(QStringLiteral("cardPrimary"), QString(), 600, footer_)) {
  // Leaves the window see-through outside the card, where the shadow falls.
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  // The bottom margin is the largest because the shadow is shifted 24 pixels down.
  outer->setContentsMargins(48, 32, 48, 64);
  outer->addWidget(card_);
  card_->setObjectName(QStringLiteral("dialogCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  card_->setFixedWidth(card_width);
  shadow_->setBlurRadius(64);
  shadow_->setOffset(0, 24);
  // A starting colour only; apply_card_theme replaces it before the constructor ends.
  shadow_->setColor(QColor(0, 0, 0, 150));
  card_->setGraphicsEffect(shadow_);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_->setObjectName(QStringLiteral("cardHeader"));
  // Has the plain widget paint the background and bottom border that its style rule gives.
  header_->setAttribute(Qt::WA_StyledBackground);
  header_->setFixedHeight(kHeaderHeight);
  auto* header_row = new QHBoxLayout(header_);
  header_row->setContentsMargins(16, 0, 16, 0);
  header_row->setSpacing(8);
  icon_label_->setFixedSize(kHeaderIcon, kHeaderIcon);
  title_label_->setObjectName(QStringLiteral("cardTitle"));
  title_label_->setFont(sized_font(title_label_->font(), 13, 600));
  kbd_label_->setObjectName(QStringLiteral("cardKbd"));
  // Stays hidden when the dialog is shown, until set_header brings a key hint that is not empty.
  kbd_label_->hide();
  header_row->addWidget(icon_label_);
  header_row->addWidget(title_label_);
  header_row->addStretch(1);
  header_row->addWidget(kbd_label_);
  column->addWidget(header_);

  body_->setContentsMargins(16, 14, 16, 4);
  body_->setSpacing(12);
  // The body layout was made without a parent; adding it here gives it to the card's column.
  column->addLayout(body_);

  auto* footer_row = new QHBoxLayout(footer_);
  footer_row->setContentsMargins(16, 12, 16, 14);
  footer_row->setSpacing(8);
  footer_hint_->setObjectName(QStringLiteral("cardFooterHint"));
  footer_row->addWidget(footer_hint_);
  footer_row->addStretch(1);
  footer_row->addWidget(cancel_button_);
  footer_row->addWidget(primary_button_);
  primary_button_->setDefault(true);
  // Push buttons in a dialog are auto-default, so a focused Cancel would take Enter for itself.
  // With this off, Enter goes to the primary button even then.
  cancel_button_->setAutoDefault(false);
  column->addWidget(footer_);
  connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
  connect(primary_button_, &QPushButton::clicked, this, &QDialog::accept);

  apply_card_theme();
  // With this dialog as the receiver, the connection ends when the dialog is destroyed.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &RichDialogCard::apply_card_theme);
}

void RichDialogCard::set_header(const QIcon& icon, const QString& title, const QString& kbd) {
  icon_label_->setPixmap(icon.pixmap(kHeaderIcon, kHeaderIcon));
  title_label_->setText(title);
  kbd_label_->setText(kbd);
  kbd_label_->setVisible(!kbd.isEmpty());
}

// Caption, edit and hint are children of the card, which deletes them, so the caller must not
// delete the returned edit. Fields and widgets from add_body_widget share one column and appear in
// the order of the calls.
QLineEdit* RichDialogCard::add_field(const QString& label, bool mono, const QString& hint) {
  auto* group = new QVBoxLayout;
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(5);
  auto* caption = new QLabel(label, card_);
  caption->setObjectName(QStringLiteral("cardFieldLabel"));
  QFont caption_font = sized_font(caption->font(), 11, 600);
  caption_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
  caption->setFont(caption_font);
  group->addWidget(caption);

  auto* field = new QLineEdit(card_);
  // The name picks the style rule; both names share the same border, padding and focus colours,
  // and only the font set below differs.
  field->setObjectName(mono ? QStringLiteral("cardFieldMono") : QStringLiteral("cardField"));
  field->setFixedHeight(kFieldHeight);
  field->setFont(mono ? mono_font(12) : sized_font(field->font(), 13, 400));
  group->addWidget(field);

  if (!hint.isEmpty()) {
    QLabel* note = mono_label(card_);
    note->setObjectName(QStringLiteral("cardFieldHint"));
    // The card's width is fixed, so a long hint has to wrap onto more lines.
    note->setWordWrap(true);
    note->setText(hint);
    group->addWidget(note);
  }
  body_->addLayout(group);
  return field;
}

// The layout makes the widget a child of the card, which then owns it.
void RichDialogCard::add_body_widget(QWidget* widget) { body_->addWidget(widget); }

void RichDialogCard::set_footer(const QString& hint, const QString& primary) {
  footer_hint_->setText(hint);
  primary_button_->setText(primary);
}

// The shadow is a graphics effect that style sheets do not reach, so its colour is set apart from
// the rest.
void RichDialogCard::apply_card_theme() {
  ThemeManager& themes = ThemeManager::instance();
  const ThemeTokens& tokens = themes.tokens();
  shadow_->setColor(tokens.shadowDialog);
  // The primary button's label on the accent: dark ink on a dark theme's
  // light accent, white on a light theme's deep one.
  const QString on_accent =
      themes.mode() == ThemeMode::dark ? QStringLiteral("#10131a") : QStringLiteral("#ffffff");
  // Each arg call fills the lowest markers still open, so the order of the chain is the numbering:
  // two colours for %1 and %2, the card's radius for %3, and so on up to %10. A new marker in the
  // middle shifts the later ones. With a theme radius of 8 the card gets corners of 10 and the
  // fields and buttons 7.
  card_->setStyleSheet(
      QStringLiteral(
          "QFrame#dialogCard { background:%1; border:1px solid %2; border-radius:%3px; }"
          "QWidget#cardHeader { background:transparent; border-bottom:1px solid %2; }"
          "QLabel#cardTitle { color:%4; }"
          "QLabel#cardKbd, QLabel#cardFooterHint, QLabel#cardFieldHint { color:%5; }"
          "QLabel#cardFieldLabel { color:%6; }"
          "QLineEdit#cardField, QLineEdit#cardFieldMono { border:1px solid %2; border-radius:%7px; padding:0 10px; "
          "background:transparent; color:%4; }"
          "QLineEdit#cardField:focus, QLineEdit#cardFieldMono:focus { border:1px solid %8; background:%9; }"
          "QPushButton#cardCancel { border:1px solid %2; border-radius:%7px; padding:0 12px; color:%6; "
          "background:transparent; }"
          "QPushButton#cardCancel:hover { background:%9; }"
          "QPushButton#cardPrimary { border:none; border-radius:%7px; padding:0 14px; color:%10; background:%8; }")
          .arg(tokens.panel.name(), css_rgba(tokens.border))
          .arg(tokens.radius + 2)
          .arg(tokens.text.name(), tokens.textFaint.name(), tokens.textDim.name())
          .arg(tokens.radius - 1)
          .arg(tokens.accent.name(), css_rgba(tokens.accentDim), on_accent));
}

// The base handler may place the dialog itself, so the move comes after it. For a window at x 100
// and 1000 wide, a card of 420 makes a dialog of 516 with its margins, placed at 100 + 500 - 258 =
// 342. Without a parent the position is left to Qt.
void RichDialogCard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QWidget* owner = parentWidget()) {
    const QRect window = owner->window()->geometry();
    const QRect own = geometry();
    move(window.x() + window.width() / 2 - own.width() / 2, window.y() + window.height() / 2 - own.height() / 2);
  }
  raise();
  activateWindow();
}

}  // namespace kiv_app
