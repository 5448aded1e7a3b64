// Two facts about the editor's font that layout and painting depend on:
// whether its standard ligatures are off (the text view draws code one
// character per glyph, so carets and selections fall between letters), and
// whether it is monospaced (which lets the cell grid snap wide characters).
#pragma once

class QFont;

namespace kiv_app {

// Turns the standard, contextual and discretionary ligatures off without
// changing any advance. On Qt before 6.7, which has no font features, this
// sets a letter spacing of 100 per cent: Qt shapes text without the
// standard, contextual, discretionary and historical ligatures when a font
// has letter spacing, and 100 per cent keeps every advance (kerning
// included). Scripts Qt always shapes with OpenType, such as Arabic, keep
// their ligatures, and contextual alternates ("calt") stay on. The setting
// travels with QFont::toString.
void disable_ligatures(QFont& font);

// True when "i", "W" and a space advance alike, within 0.01 px.
bool is_monospace(const QFont& font);

}  // namespace kiv_app
