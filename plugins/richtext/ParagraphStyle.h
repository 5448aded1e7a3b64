// How a rich writer (and the rich-text tab's paragraph-style box) classifies
// one text block: body, heading, quote or code.
//
//   switch (richtext::paragraph_style_of(block)) {
//     case richtext::ParagraphKind::Code: write_pre(block); break;
//     ...
//   }
#pragma once

class QTextBlock;

namespace richtext {

// The values are those the writers and the tab agree on.
enum class ParagraphKind : int {
  Body = 0,
  Heading = 1,  // the level is the block format's heading level
  Quote = 2,
  Code = 3,
};

// Heading when the block format has a heading level of 1 or more; else,
// only while a QGuiApplication exists, Code when the font of the block's
// first fragment (its own character format's font when it has none),
// resolved against the document's default font, comes out fixed-pitch;
// else Quote when the left margin is above 0; else Body.
ParagraphKind paragraph_style_of(const QTextBlock& block);

}  // namespace richtext
