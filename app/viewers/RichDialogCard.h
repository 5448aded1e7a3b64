// The floating card the rich-text tab's link and image dialogs are drawn
// as: a header with an icon, a title and a key hint, a body of labelled
// fields, and a footer with a hint, Cancel and the primary button, over a
// soft shadow, styled from the theme and restyled on every theme change.
//
//   class LinkDialog : public RichDialogCard {
//     LinkDialog(QWidget* parent) : RichDialogCard(420, parent) {
//       set_header(icon, tr("Insert link"), QStringLiteral("Ctrl K"));
//       address_ = add_field(tr("Address"), true, hint);
//       set_footer(hint, tr("Insert"));
//     }
//   };
//
// The dialog is frameless and translucent: the margins around the card
// leave room for its shadow. Run it with modal::exec. Cancel and Escape
// reject it; the primary button is the default button, so Enter accepts it
// while that button is enabled. GUI thread only.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kiv_app {

class RichDialogCard : public QDialog {
  Q_OBJECT

 public:
  RichDialogCard(int card_width, QWidget* parent = nullptr);

  void set_header(const QIcon& icon, const QString& title, const QString& kbd);
  // Appends a labelled line edit, monospaced or not, with an optional hint
  // under it; returns the edit.
  QLineEdit* add_field(const QString& label, bool mono, const QString& hint);
  void add_body_widget(QWidget* widget);
  void set_footer(const QString& hint, const QString& primary);
  // The card's style sheet and shadow colour from the current theme.
  void apply_card_theme();

  QFrame* card() const { return card_; }
  QWidget* header() const { return header_; }
  QLabel* icon_label() const { return icon_label_; }
  QLabel* title_label() const { return title_label_; }
  QLabel* kbd_label() const { return kbd_label_; }
  QLabel* footer_hint() const { return footer_hint_; }
  QPushButton* cancel_button() const { return cancel_button_; }
  QPushButton* primary_button() const { return primary_button_; }
  QGraphicsDropShadowEffect* shadow() const { return shadow_; }

 protected:
  // Centred on the parent's window, raised and activated.
  void showEvent(QShowEvent* event) override;

 private:
  QFrame* card_;
  QGraphicsDropShadowEffect* shadow_;
  QWidget* header_;
  QLabel* icon_label_;
  QLabel* title_label_;
  QLabel* kbd_label_;
  QVBoxLayout* body_;
  QWidget* footer_;
  QLabel* footer_hint_;
  QPushButton* cancel_button_;
  QPushButton* primary_button_;
};

}  // namespace kiv_app
