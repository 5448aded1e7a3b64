// The messages preview pages post to the application, as the web renderer
// hands them to a view's message handler. A page posts a value through
// window.webkit.messageHandlers.kiv.postMessage; the handler receives it as
// JSON text, so a string message arrives as a JSON string literal with its
// quotes ('kiv:edit-end' arrives as "\"kiv:edit-end\"") and an edit object
// as JSON object text, keys in no fixed order.
//
//   renderer->set_message_handler(view, [](const QString& message) {
//     if (message == QLatin1String(page_messages::kEditBegin)) open_block_editor();
//   });
//
// Shared by the web renderer and the preview providers.
#pragma once

namespace page_messages {

// The name page scripts post under.
inline constexpr char kChannelName[] = "kiv";

// The export page finished rendering (its diagrams, successfully or not).
// The renderer starts the pending PDF export and never passes it on.
inline constexpr char kRenderDone[] = "\"kiv:render-done\"";
// The page opened its in-place block editor; until kEditEnd, the page's
// undo and redo keys stay in the page.
inline constexpr char kEditBegin[] = "\"kiv:edit-begin\"";
// The block editor closed, saved or not.
inline constexpr char kEditEnd[] = "\"kiv:edit-end\"";

}  // namespace page_messages
