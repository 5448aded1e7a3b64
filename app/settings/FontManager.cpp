/*
 * Builds QFont objects from the stored font specs and tells listeners when to rebuild theirs. A
 * getter picks its pair of keys, font_of reads both from the store, and font_from_spec parses the
 * spec and asks the system which family it would really use. That answer depends on the fonts
 * installed at that moment, so registerUserFonts belongs before the first font is built. No built
 * font is kept here: each getter call parses the spec again.
 */
#include "app/settings/FontManager.h"

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace kiv_app {
namespace {

// An empty result tells font_from_spec to treat the piece as a family name. "UI-Rounded" is
// generic through its lower-cased prefix, while "cursive" is not listed and stays a family.
std::optional<QFont::StyleHint> generic_hint(const QString& name) {
  const QString lower = name.toLower();
  if (lower == u"serif") return QFont::Serif;
  if (lower == u"sans-serif" || lower == u"system-ui" || lower.startsWith(u"ui-")) return QFont::SansSerif;
  if (lower == u"monospace") return QFont::Monospace;
  return std::nullopt;
}

bool quoted(const QString& piece) {
  // A lone quote mark is its own first and last character, and this test keeps it from passing as
  // a pair.
  if (piece.size() < 2) return false;
  const QChar first = piece.front();
  return (first == u'"' || first == u'\'') && piece.back() == first;
}

QFont font_of(QLatin1StringView family_key, QLatin1StringView size_key, bool fixed_pitch) {
  const SettingsStore& store = SettingsStore::instance();
  // A size that is no number arrives as 0, which leaves the default size in place.
  return font_from_spec(store.value(family_key).toString(), store.value(size_key).toInt(), fixed_pitch);
}

}  // namespace

QFont font_from_spec(const QString& spec, int point_size, bool fixed_pitch) {
  QStringList families;
  std::optional<QFont::StyleHint> hint;
  // "'Fira Code', Menlo, monospace" leaves the families Fira Code and Menlo and the hint
  // Monospace.
  for (QString piece : spec.split(u',', Qt::SkipEmptyParts)) {
    piece = piece.trimmed();
    // Quotes come off before the generic test, so a quoted 'monospace' also sets the hint rather
    // than naming a family.
    if (quoted(piece)) piece = piece.mid(1, piece.size() - 2).trimmed();
    if (auto generic = generic_hint(piece)) {
      hint = generic;
    } else if (!piece.isEmpty()) {
      families << piece;
    }
  }

  QFont font;
  if (fixed_pitch) {
    font.setFixedPitch(true);
    font.setStyleHint(hint.value_or(QFont::Monospace), QFont::PreferDefault);
  } else if (hint) {
    font.setStyleHint(*hint, QFont::PreferDefault);
  }
  if (!families.isEmpty()) {
    // The first installed family of the list is the font, the others only
    // lend missing glyphs; with none of the named ones installed the symbol
    // font would be the text's font (its metrics, other fonts' letters).
    // What the names and the hint resolve to goes before it; a hint the
    // system maps to a symbol font (fantasy) gives way to a plain one.
    const QStringList named = families;
    // The font's own hint is tried first, the plain one only if the text would still land on the
    // symbol font. If both attempts end there, the list from the second one stays.
    for (const QFont::StyleHint fallback : {font.styleHint(), fixed_pitch ? QFont::Monospace : QFont::SansSerif}) {
      QFont probe = font;
      // Only the probe takes the fallback hint; the returned font keeps its own and gains just the
      // family that the probe found.
      probe.setStyleHint(fallback, font.styleStrategy());
      probe.setFamilies(named);
      const QString resolved = QFontInfo(probe).family();
      families = named;
      // With neither Fira Code nor Menlo installed and DejaVu Sans Mono as the match, the list
      // becomes Fira Code, Menlo, DejaVu Sans Mono, Kiv Symbols. With Menlo installed, the match
      // is already named and is not added twice.
      if (!resolved.isEmpty() && !named.contains(resolved, Qt::CaseInsensitive)) families << resolved;
      families << kSymbolFallbackFamily;
      font.setFamilies(families);
      if (QFontInfo(font).family().compare(kSymbolFallbackFamily, Qt::CaseInsensitive) != 0) break;
    }
  }
  if (point_size > 0) font.setPointSize(point_size);
  return font;
}

FontManager& FontManager::instance() {
  static FontManager manager;
  return manager;
}

FontManager::FontManager() {
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, &FontManager::on_setting_changed);
}

QFont FontManager::editorFont() const {
  return font_of(settings::kFontEditorFamily, settings::kFontEditorSize, true);
}

QFont FontManager::uiFont() const {
  return font_of(settings::kFontUiFamily, settings::kFontUiSize, false);
}

QFont FontManager::panelFont() const {
  return font_of(settings::kFontPanelFamily, settings::kFontPanelSize, false);
}

double FontManager::editorLineHeightMult() const {
  return SettingsStore::instance().value(settings::kFontEditorLineHeight).toDouble();
}

void FontManager::applyGlobal() const { QApplication::setFont(uiFont()); }

bool FontManager::symbolFontAvailable() {
  const QStringList families = QFontDatabase::families();
  return std::any_of(families.begin(), families.end(), [](const QString& family) {
    return family.compare(kSymbolFallbackFamily, Qt::CaseInsensitive) == 0;
  });
}

void FontManager::registerUserFonts() {
  // An installed copy or an earlier successful call ends it here, so repeated calls do not add the
  // font again.
  if (symbolFontAvailable()) return;
  QFile resource(kSymbolFontResource);
  // Failure is silent, and symbolFontAvailable goes on returning false.
  if (!resource.open(QIODevice::ReadOnly)) return;
  QFontDatabase::addApplicationFontFromData(resource.readAll());
}

void FontManager::on_setting_changed(const QString& key) {
  if (key == settings::kFontUiFamily || key == settings::kFontUiSize) {
    applyGlobal();
    emit fontsChanged();
  } else if (key == settings::kFontEditorFamily || key == settings::kFontEditorSize ||
             key == settings::kFontEditorLineHeight || key == settings::kFontPanelFamily ||
             key == settings::kFontPanelSize) {
    // uiFont reads none of these keys, so the application-wide font needs no update.
    emit fontsChanged();
  }
}

}  // namespace kiv_app
