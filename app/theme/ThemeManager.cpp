/*
 * Owns the current UI theme and pushes it into the application. A change runs along one path:
 * select settles theme, scheme, direction and mode, reloadTokens builds the tokens from them, and
 * apply sends those to the palette, the window style sheets, the syntax theme and the listeners.
 * That order matters, as each step reads what the one before stored. User choices are then saved
 * by persist. A saved theme that is not installed yet is kept as pending until setPluginThemes
 * brings the plug-in themes.
 */
#include "app/theme/ThemeManager.h"

#include "app/theme/SyntaxTheme.h"
#include "app/theme/ThemeStyle.h"
#include "app/theme/UiTheme.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <utility>

namespace kiv_app {

namespace {

// The pointer leads into the document, so it must not be kept across setPluginThemes, which clears
// the list.
const ThemeScheme* scheme_with_id(const ThemeDocument& theme, const QString& id) {
  const auto found = std::find_if(theme.schemes.begin(), theme.schemes.end(),
                                  [&id](const ThemeScheme& scheme) { return scheme.id == id; });
  return found == theme.schemes.end() ? nullptr : &*found;
}

// The first match in document order wins when several schemes share a kind.
const ThemeScheme* scheme_of_kind(const ThemeDocument& theme, ThemeMode kind) {
  const auto found =
      std::find_if(theme.schemes.begin(), theme.schemes.end(),
                   [kind](const ThemeScheme& scheme) { return scheme.kind == kind; });
  return found == theme.schemes.end() ? nullptr : &*found;
}

bool is_builtin_id(const QString& id) { return id == kSlateThemeId || id == kGraphiteThemeId; }

// A document setPluginThemes may install after the ones in `installed`.
bool installable(const ThemeDocument& theme, const std::vector<ThemeDocument>& installed) {
  // select looks among plug-in themes first, so a document with a built-in id would hide the
  // built-in theme. It also relies on there being at least one scheme.
  if (is_builtin_id(theme.id) || theme.schemes.empty())
    return false;
  const bool taken =
      std::any_of(installed.begin(), installed.end(),
                  [&theme](const ThemeDocument& other) { return other.id == theme.id; });
  if (taken)
    return false;
  return std::all_of(theme.schemes.begin(), theme.schemes.end(), [](const ThemeScheme& scheme) {
    // Empty syntax JSON is fine because apply then loads the resource for the mode. Anything else
    // must be complete, or gaps would take the built-in dark style.
    return scheme.tokens.syn.isEmpty() || SyntaxTheme::is_complete_theme_json(scheme.tokens.syn);
  });
}

QString translated(const LocalizedText& text, const QString& language) {
  return text.translations.value(language, text.text);
}

}  // namespace

// Each piece starts with its own separator: caption "A" with description "x" gives " · A — x".
// Built-in themes and those without a description add nothing.
QString plugin_theme_caption(const std::vector<ThemeInfo>& themes) {
  QString caption;
  for (const ThemeInfo& theme : themes) {
    if (!theme.builtin && !theme.description.isEmpty())
      caption += QStringLiteral(" · %1 — %2").arg(theme.caption, theme.description);
  }
  return caption;
}

ThemeManager& ThemeManager::instance() {
  static ThemeManager manager;
  return manager;
}

// Starts as dark slate from built-in values, so tokens can be read before any settings or theme
// file is.
ThemeManager::ThemeManager()
    : tokens_(builtin_slate(ThemeMode::dark)),
      themeId_(kSlateThemeId),
      schemeId_(theme_mode_name(ThemeMode::dark)),
      slateFile_(QString::fromLatin1(kSlateThemeResource)),
      graphiteFile_(QString::fromLatin1(kGraphiteThemeResource)) {}

const ThemeDocument* ThemeManager::plugin_theme(const QString& id) const {
  const auto found = std::find_if(pluginThemes_.begin(), pluginThemes_.end(),
                                  [&id](const ThemeDocument& theme) { return theme.id == id; });
  return found == pluginThemes_.end() ? nullptr : &*found;
}

// Takes effect at the next reloadTokens; nothing is read again here.
void ThemeManager::setUiThemeFiles(const QString& slate, const QString& graphite) {
  slateFile_ = slate;
  graphiteFile_ = graphite;
}

// Sets the four selection fields and nothing else. A plug-in theme tries the exact scheme id, then
// the first scheme of the fallback kind, then its first scheme. An unknown theme id becomes slate,
// which initFromSettings detects by comparing ids.
void ThemeManager::select(const QString& theme_id, const QString& scheme_id, ThemeMode fallback) {
  if (const ThemeDocument* theme = plugin_theme(theme_id)) {
    const ThemeScheme* scheme = scheme_with_id(*theme, scheme_id);
    if (!scheme)
      scheme = scheme_of_kind(*theme, fallback);
    if (!scheme)
      scheme = &theme->schemes.front();
    // setTheme and setScheme pass schemeId_ or themeId_ itself by reference, so these members may
    // be written only after the arguments have been read for the last time.
    themeId_ = theme->id;
    direction_ = theme->base;
    schemeId_ = scheme->id;
    mode_ = scheme->kind;
    return;
  }
  direction_ = theme_id == kGraphiteThemeId ? ThemeDirection::graphite : ThemeDirection::slate;
  if (scheme_id == theme_mode_name(ThemeMode::dark))
    mode_ = ThemeMode::dark;
  else if (scheme_id == theme_mode_name(ThemeMode::light))
    mode_ = ThemeMode::light;
  else
    mode_ = fallback;
  themeId_ = direction_ == ThemeDirection::graphite ? kGraphiteThemeId : kSlateThemeId;
  schemeId_ = theme_mode_name(mode_);
}

// The built-in file is read even for a plug-in theme, since the metrics come from its base
// direction. If that file is missing or malformed, the built-in slate values stand in, for
// graphite too.
void ThemeManager::reloadTokens() {
  const QString& path = direction_ == ThemeDirection::graphite ? graphiteFile_ : slateFile_;
  std::optional<ThemeTokens> base;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("ui-theme resource missing: %s", qUtf8Printable(path));
  } else {
    QString error;
    base = parse_theme_tokens(file.readAll(), mode_, &error);
    if (!base)
      qWarning("ui-theme parse failed: %s", qUtf8Printable(error));
  }
  tokens_ = base ? std::move(*base) : builtin_slate(mode_);

  if (const ThemeDocument* theme = plugin_theme(themeId_)) {
    if (const ThemeScheme* scheme = scheme_with_id(*theme, schemeId_)) {
      // Works on a copy so the installed document stays as parsed. The metrics must be taken from
      // tokens_ before the next line overwrites it.
      ThemeTokens tokens = scheme->tokens;
      copy_metrics(tokens_, &tokens);
      tokens_ = std::move(tokens);
    }
  }
}

void ThemeManager::apply() {
  // Without a QApplication there are no widgets to style, and themeChanged is not emitted either;
  // the tokens are still current.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return;
  if (!styleInstalled_) {
    // Fusion draws every control from the palette, so the tokens reach all
    // of them; when it is missing Qt's default style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
      QApplication::setStyle(fusion);
    styleInstalled_ = true;
  }
  QApplication::setPalette(build_palette(tokens_));
  restyle_windows();

  std::optional<SyntaxTheme::Theme> syntax;
  if (!tokens_.syn.isEmpty())
    syntax = SyntaxTheme::Theme::from_json(tokens_.syn);
  // Syntax JSON that is empty or does not parse leads to the bundled theme of the current mode.
  if (syntax)
    SyntaxTheme::set_active(std::move(*syntax));
  else
    SyntaxTheme::load_active(QString::fromLatin1(
        mode_ == ThemeMode::light ? kLightSyntaxThemeResource : kDarkSyntaxThemeResource));
  // Emitted last, so slots already see the new palette, style sheets and syntax theme.
  emit themeChanged();
}

void ThemeManager::restyle_windows() {
  styleSheet_ = build_stylesheet(tokens_);
  // The filter catches windows created later; the loop below covers those that exist now.
  if (!filterInstalled_) {
    qApp->installEventFilter(this);
    filterInstalled_ = true;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A window with a style sheet of its own is left alone. Those styled earlier have one as well,
    // but windows_ already lists them.
    if (!widget->parentWidget() && widget->styleSheet().isEmpty())
      windows_.append(widget);
  }

  QList<QPointer<QWidget>> kept;
  // A copy: restyling one window polishes others, which the event filter
  // appends to windows_ meanwhile.
  const QList<QPointer<QWidget>> windows = windows_;
  for (const QPointer<QWidget>& window : windows) {
    // Destroyed windows drop out here, and one listed twice is styled once.
    if (!window || kept.contains(window))
      continue;
    // A window that has gained a parent since takes its style from there, so its own sheet is
    // removed and it is no longer tracked.
    if (window->parentWidget()) {
      window->setStyleSheet(QString());
      continue;
    }
    window->setStyleSheet(styleSheet_);
    kept.append(window);
  }
  windows_ = std::move(kept);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish && !styleSheet_.isEmpty() && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // Once the sheet is set the last test fails, so a repeated Polish does not add the window
    // again.
    if (widget->isWindow() && !widget->parentWidget() && widget->styleSheet().isEmpty()) {
      windows_.append(widget);
      widget->setStyleSheet(styleSheet_);
    }
  }
  return false;
}

void ThemeManager::switch_to(const QString& theme_id, const QString& scheme_id) {
  // Passing the current mode keeps light or dark across themes: from slate light, a plug-in theme
  // with a light "dawn" and a dark "dusk" opens in "dawn".
  select(theme_id, scheme_id, mode_);
  // An explicit choice overrides a saved theme still waiting for its plug-in.
  pendingThemeId_.clear();
  pendingSchemeId_.clear();
  reloadTokens();
  apply();
  persist();
}

void ThemeManager::persist() const {
  QSettings settings;
  settings.setValue(kThemeIdKey, themeId_);
  settings.setValue(kSchemeIdKey, schemeId_);
}

void ThemeManager::initFromSettings() {
  const QSettings settings;
  const QString theme_id = settings.value(kThemeIdKey, QString(kSlateThemeId)).toString();
  const QString scheme_id =
      settings.value(kSchemeIdKey, QString(theme_mode_name(ThemeMode::dark))).toString();
  select(theme_id, scheme_id, ThemeMode::dark);
  pendingThemeId_.clear();
  pendingSchemeId_.clear();
  // The saved theme is not installed yet, so slate shows for now. The settings are not rewritten,
  // which keeps the user's choice for setPluginThemes or the next start.
  if (themeId_ != theme_id) {
    pendingThemeId_ = theme_id;
    pendingSchemeId_ = scheme_id;
  }
  reloadTokens();
  apply();
}

void ThemeManager::setTheme(const QString& id) {
  if (id == themeId_)
    return;
  // Unknown ids are ignored, as select would turn them into slate.
  if (is_builtin_id(id) || plugin_theme(id))
    switch_to(id, schemeId_);
}

void ThemeManager::setScheme(const QString& id) {
  if (id == schemeId_)
    return;
  // Valid ids depend on the theme: a plug-in theme accepts its own schemes, a built-in one just
  // light and dark.
  if (const ThemeDocument* theme = plugin_theme(themeId_)) {
    if (scheme_with_id(*theme, id))
      switch_to(themeId_, id);
    return;
  }
  if (id == theme_mode_name(ThemeMode::dark) || id == theme_mode_name(ThemeMode::light))
    switch_to(themeId_, id);
}

void ThemeManager::setDirection(ThemeDirection direction) {
  setTheme(direction == ThemeDirection::graphite ? kGraphiteThemeId : kSlateThemeId);
}

void ThemeManager::setMode(ThemeMode mode) {
  if (mode == mode_)
    return;
  if (const ThemeDocument* theme = plugin_theme(themeId_)) {
    // A plug-in theme without a scheme of this kind keeps its current one.
    if (const ThemeScheme* scheme = scheme_of_kind(*theme, mode))
      setScheme(scheme->id);
    return;
  }
  setScheme(theme_mode_name(mode));
}

void ThemeManager::setPluginThemes(std::vector<ThemeDocument> themes) {
  // Must be asked before the list is cleared, as the lookup goes through it.
  const bool had_plugin_theme = plugin_theme(themeId_) != nullptr;

  pluginThemes_.clear();
  for (ThemeDocument& theme : themes) {
    if (!installable(theme, pluginThemes_)) {
      qWarning(
          "theme '%s' skipped: its id is reserved or already taken, it has no schemes, or "
          "its syntax theme does not define all 16 classes",
          qUtf8Printable(theme.id));
      continue;
    }
    pluginThemes_.push_back(std::move(theme));
  }

  // The pending ids get one chance: they are cleared even when this list lacks the theme.
  const QString pending_theme = std::exchange(pendingThemeId_, QString());
  const QString pending_scheme = std::exchange(pendingSchemeId_, QString());
  if (!pending_theme.isEmpty() && plugin_theme(pending_theme)) {
    // The settings already hold these ids.
    select(pending_theme, pending_scheme, mode_);
    reloadTokens();
    apply();
  } else if (had_plugin_theme) {
    // Copies, because select overwrites the members that the comparison below needs.
    const QString theme_id = themeId_;
    const QString scheme_id = schemeId_;
    const ThemeDirection direction = direction_;
    const ThemeMode mode = mode_;
    // The theme may still be there but without its former scheme, so it is selected again; if it
    // is gone, slate takes over in the same mode.
    if (plugin_theme(theme_id))
      select(theme_id, scheme_id, mode);
    else
      select(kSlateThemeId, QString(), mode);
    // When all four values are unchanged, there is no restyling and no write to the settings.
    if (themeId_ != theme_id || schemeId_ != scheme_id || direction_ != direction ||
        mode_ != mode) {
      reloadTokens();
      apply();
      persist();
    }
  }
  // Sent on every call, after any themeChanged, so listeners read the final list and selection.
  emit themesChanged();
}

// Built-in themes come first, then plug-in themes in installation order. Built-in schemes carry
// empty captions, as does a plug-in scheme called light or dark that gives no name.
std::vector<ThemeInfo> ThemeManager::themes(const QString& language) const {
  const std::vector<ThemeSchemeInfo> modes{
      {QString(theme_mode_name(ThemeMode::light)), QString(), ThemeMode::light},
      {QString(theme_mode_name(ThemeMode::dark)), QString(), ThemeMode::dark}};
  std::vector<ThemeInfo> list{
      {QString(kSlateThemeId), QStringLiteral("Slate"), QString(), true, modes},
      {QString(kGraphiteThemeId), QStringLiteral("Graphite"), QString(), true, modes}};
  for (const ThemeDocument& theme : pluginThemes_) {
    ThemeInfo info;
    info.id = theme.id;
    info.caption = translated(theme.name, language);
    info.description = translated(theme.description, language);
    for (const ThemeScheme& scheme : theme.schemes)
      info.schemes.push_back({scheme.id, translated(scheme.name, language), scheme.kind});
    list.push_back(std::move(info));
  }
  return list;
}

}  // namespace kiv_app
