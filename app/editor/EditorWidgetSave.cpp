#include "app/editor/EditorWidget.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

#include "app/plugins/SaveDocument.h"
#include "app/shell/Modal.h"
#include "app/widgets/EncodingDisplayName.h"

namespace kiv_app {

bool EditorWidget::save() {
  if (document_->path().empty()) return false;
  // A copy: saving records the target as the document's path.
  const std::filesystem::path target = document_->path();
  return save_as(target);
}

bool EditorWidget::save_as(const std::filesystem::path& target) {
  save_cancelled_ = false;
  if (pending_recovery_) {
    save_cancelled_ = true;
    emit statusMessage(tr("Answer the recovery banner before saving"));
    return false;
  }
  if (mapping_lost_ || document_->table().mapping_damaged()) {
    // The missing part of the file reads as zeros; writing them would
    // destroy what another program left in the file. (The fault handler
    // marks the mapping damaged also while watching is off.)
    save_cancelled_ = true;
    emit statusMessage(tr("The file was cut short on disk; reload it before saving"));
    return false;
  }
  if (const std::optional<editor::encoding::Unmappable> unmappable = document_->first_unmappable()) {
    switch (ask_unmappable(*unmappable)) {
      case kGoToCharacter:
        reveal_offset(unmappable->offset);
        save_cancelled_ = true;
        return false;
      case kSaveAsUtf8:
        set_encoding(editor::encoding::TextEncoding::Utf8);
        if (document_->encoding() != editor::encoding::TextEncoding::Utf8) {
          emit statusMessage(tr("This document cannot be converted to UTF-8."));
          save_cancelled_ = true;
          return false;
        }
        break;
      default:
        save_cancelled_ = true;
        return false;
    }
  }

  const bool path_changes = target != document_->path();
  const SaveSource source{SourceKind::Plain, &document_->table(), document_->eol(), nullptr, document_->encoding(),
                          document_->raw_bytes()};
  bool written = false;
  try {
    written = save_document(target, source, plugins_);
  } catch (const std::exception& error) {
    qWarning("EditorWidget::save_as failed: %s", error.what());
  } catch (...) {
    qWarning("EditorWidget::save_as failed: unknown exception");
  }
  if (!written) return false;

  document_->mark_saved_at(target);
  if (forced_encoding_) forced_encoding_ = document_->encoding();
  if (path_changes) emit pathChanged();
  report_dirty(false);
  // The file on disk no longer matches the key of the one loaded.
  sidecar_key_ = {};
  capture_disk_stamp();
  arm_file_watcher();
  capture_base_fingerprint();
  return true;
}

int EditorWidget::ask_unmappable(const editor::encoding::Unmappable& unmappable) {
  const QString line = QString::number(document_->table().line_at(unmappable.offset) + std::uint64_t{1});
  const QString encoding = encoding_display_name(document_->encoding());
  QString text;
  if (unmappable.invalid_utf8) {
    text = tr("The byte 0x%1 on line %2 cannot be written in %3.")
               .arg(QString::number(unmappable.code_point, 16).toUpper().rightJustified(2, u'0'), line, encoding);
  } else {
    const char32_t code_point = unmappable.code_point;
    text = tr("The character “%1” (U+%2) on line %3 cannot be written in %4.")
               .arg(QString::fromUcs4(&code_point, 1),
                    QString::number(unmappable.code_point, 16).toUpper().rightJustified(4, u'0'), line, encoding);
  }

  QMessageBox box(QMessageBox::NoIcon, tr("Cannot Save"), text, QMessageBox::NoButton, this);
  QPushButton* as_utf8 = box.addButton(tr("Save as UTF-8"), QMessageBox::AcceptRole);
  QPushButton* go_to = box.addButton(tr("Go to Character"), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  modal::exec(box);
  if (box.clickedButton() == as_utf8) return kSaveAsUtf8;
  if (box.clickedButton() == go_to) return kGoToCharacter;
  return kCancelSave;
}

}  // namespace kiv_app
