// The rich-text tab's dialog for a new link or an edited one: the text the
// link shows and its address. It changes no document; the tab reads text()
// and href() after an accepted run.
//
//   LinkDialog dialog(selected_text, QString(), false, this);
//   if (modal::exec(dialog) == QDialog::Accepted) make_link(dialog.text(), dialog.href());
//
// It accepts whatever is entered, an empty address too: what an empty one
// means is the tab's to decide.
#pragma once

#include "app/viewers/RichDialogCard.h"

class QLineEdit;

namespace kiv_app {

class LinkDialog : public RichDialogCard {
  Q_OBJECT

 public:
  LinkDialog(const QString& text, const QString& href, bool editing, QWidget* parent = nullptr);

  // The text as typed.
  QString text() const;
  // The address without surrounding white space.
  QString href() const;

  QLineEdit* text_field() const { return text_field_; }
  QLineEdit* address_field() const { return address_field_; }

 protected:
  // The address gets the focus with all of it selected.
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* text_field_;
  QLineEdit* address_field_;
};

}  // namespace kiv_app
