// What the recovery tests share: edits of an editor tab that reach the
// recovery keeper's signals, banner buttons, and reading records back.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <string>
#include <string_view>

#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/view/TextView.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/recovery/RecoveryRecord.h"
#include "editor/recovery/TextPatch.h"

namespace recovery_test {

inline std::string text_of(const kiv_app::EditorWidget& tab) {
  const editor::PieceTable& table = tab.document()->table();
  return table.substr(0, table.size());
}

// Each edit an undo step of its own through the editing controller, so that
// the tab reports it as it reports an edit of the user's.
inline void insert(kiv_app::EditorWidget& tab, std::uint64_t offset, std::string_view bytes) {
  tab.view()->controller()->paste_text_at(offset, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

inline void erase(kiv_app::EditorWidget& tab, std::uint64_t offset, std::uint64_t length) {
  tab.view()->controller()->replace_primary(offset, offset + length, QString());
}

inline QPushButton* banner_button(const kiv_app::EditorWidget& tab, QLatin1StringView name) {
  return tab.recovery_banner()->findChild<QPushButton*>(QString(name));
}

// Offered: the banner is up and the button is not hidden (the tab itself
// need not be shown).
inline bool offered(const kiv_app::EditorWidget& tab, QLatin1StringView name) {
  return !tab.recovery_banner()->isHidden() && !banner_button(tab, name)->isHidden();
}

inline QString banner_text(const kiv_app::EditorWidget& tab) {
  return tab.recovery_banner()->findChild<QLabel*>()->text();
}

inline editor::recovery::Record read_record(const QString& path) {
  return editor::recovery::read(kiv_app::to_fs_path(path)).record;
}

// A record of `text` as a whole, against the empty text.
inline editor::recovery::Record whole_text_record(
    const std::string& path, const std::string& text,
    editor::encoding::TextEncoding encoding = editor::encoding::TextEncoding::Utf8) {
  return {"text", std::nullopt, path, {}, std::string(editor::encoding::to_id(encoding)), 0,
          editor::patch::encode(editor::patch::diff({}, text, kiv_app::EditorWidget::kRecoveryContextBytes))};
}

}  // namespace recovery_test
