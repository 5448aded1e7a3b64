// The edit messages of a Markdown preview page as edit events: the page's
// block editor posts 'kiv:edit-begin', an edit object {t: 'edit', ls, le,
// text} and 'kiv:edit-end', which the web renderer hands over as JSON text.
//
//   renderer->set_message_handler(view, chartnotes::edit_message_adapter(
//       [](const PreviewEditEvent& event) { apply(event); }));
//
// GUI thread, as the renderer calls its message handlers.
#pragma once

#include "plugins/webapi/PreviewEditEvent.h"

#include <QString>

#include <functional>
#include <optional>

namespace chartnotes {

// The event message stands for: Begin and End for the two quoted string
// forms; Edit for a JSON object whose "t" is exactly "edit", whose "ls" and
// "le" are whole numbers from 0 to INT_MAX (either order) and whose "text" is
// a string without U+0000. Nothing for anything else.
std::optional<PreviewEditEvent> parse_edit_message(const QString& message);

// The page-message handler that hands handler each event its page posts and
// logs every other message ("ChartnotesPlugin: dropped malformed preview
// message: " and its first 200 UTF-16 units) as a Qt warning. With an empty
// handler it ignores every message.
std::function<void(const QString&)> edit_message_adapter(std::function<void(const PreviewEditEvent&)> handler);

}  // namespace chartnotes
