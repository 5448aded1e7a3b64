// Saving the rich-text tab through the common save path, and the base the
// saved file becomes.
#include <QFile>
#include <QTextDocument>

#include "app/io/FsPath.h"
#include "app/plugins/SaveDocument.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"

namespace kiv_app {

bool RichEditorWidget::write_to(const std::filesystem::path& path) {
  last_save_cancelled_ = pending_.has_value();
  // Recovered changes waiting for an answer are never written over the file.
  if (pending_) {
    emit statusMessage(tr("Answer the recovery banner before saving"));
    return false;
  }
  if (description_shown_) flush_description();

  SaveSource source;
  source.kind = SourceKind::QDoc;
  source.document = paper_->document();
  if (!save_document(path, source, plugins_)) return false;

  if (recovery_codec_ != nullptr) {
    // The writer's bytes, which may differ from what was read, are what a
    // later recovery patch must start from.
    QFile written(to_qstring(path));
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    take_base(path, bytes);
  }
  paper_->document()->setModified(false);
  return true;
}

bool RichEditorWidget::save() {
  if (path_.empty()) return false;
  return write_to(path_);
}

bool RichEditorWidget::save_as(const std::filesystem::path& target) {
  if (!write_to(target)) return false;
  if (target != path_) {
    path_ = target;
    emit pathChanged();
  }
  return true;
}

}  // namespace kiv_app
