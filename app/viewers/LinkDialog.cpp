/*
 * Fills a dialog card with a header, two text fields and a footer, and hands back what the fields
 * hold when text() or href() is called. In the constructor, `editing` only chooses the title.
 */
#include "app/viewers/LinkDialog.h"

#include <QLineEdit>

#include "app/theme/ThemeManager.h"
#include "app/viewers/DocIcon.h"

namespace kiv_app {

namespace {

constexpr int kCardWidth = 420;
constexpr int kHeaderIcon = 15;

}  // namespace

LinkDialog::LinkDialog(const QString& text, const QString& href, bool editing, QWidget* parent)
    : RichDialogCard(kCardWidth, parent) {
  set_header(doc_icon(DocGlyph::Link, ThemeManager::instance().tokens().accent, kHeaderIcon),
             editing ? tr("Edit link") : tr("Insert link"), QStringLiteral("Ctrl K"));
  text_field_ = add_field(tr("Text"), false, {});
  text_field_->setText(text);
  address_field_ = add_field(tr("Address"), true, tr("URL \u00b7 #anchor in the document \u00b7 path to a project file"));
  address_field_->setText(href);
  set_footer(tr("Esc \u2014 cancel \u00b7 Enter \u2014 insert"), tr("Insert"));
}

QString LinkDialog::text() const { return text_field_->text(); }

QString LinkDialog::href() const { return address_field_->text().trimmed(); }

void LinkDialog::showEvent(QShowEvent* event) {
  RichDialogCard::showEvent(event);
  // Done after the base class has handled the show, so that this choice of focus comes last. With
  // the old address selected, typing replaces it.
  address_field_->setFocus(Qt::OtherFocusReason);
  address_field_->selectAll();
}

}  // namespace kiv_app
