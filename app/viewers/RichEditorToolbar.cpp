// The rich-text tab's formatting toolbar: the paragraph-style box, the
// character, list and alignment buttons the codec's format can keep, the
// zoom control and the description toggle, styled and tinted from the
// theme.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/viewers/ZoomControl.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

namespace {

// The row has no vertical margins and centres what it holds, so the 28 px box leaves 7 px above
// and below in the 42 px bar, and a 26 px button leaves 8. A taller control needs a taller bar,
// whose height is fixed.
constexpr int kToolbarHeight = 42;
constexpr int kButtonSize = 26;
constexpr int kButtonIcon = 16;
constexpr int kComboMinWidth = 130;
constexpr int kComboHeight = 28;
// Holds the button's DocGlyph as an int. retint looks for this property first, so a button that
// has it never gets as far as kSvgIconProperty.
constexpr char kGlyphProperty[] = "docGlyph";

}  // namespace

// Runs in the constructor before the page and the description editor exist, so nothing here may
// touch paper_ or description_ directly; the actions do so only when clicked. toolbar_ must
// already be set, because apply_toolbar_theme styles that member and not bar.
void RichEditorWidget::build_toolbar(QWidget* bar) {
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  bar->setFixedHeight(kToolbarHeight);
  // The object names set here and below are the selectors of the style sheet in
  // apply_toolbar_theme. A name changed in one place only leaves the widget without its rule.
  bar->setObjectName(QStringLiteral("docToolbar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(2);

  // Without a codec nothing limits what the page may hold.
  richtext::RichFeatures features{true, true, true};
  // A feature the codec lacks drops its buttons together with the separator before them, so two
  // separators never end up side by side. The button members of a dropped group stay null.
  if (codec_ != nullptr) features = codec_->features();

  build_style_combo(bar, row);
  add_tool_sep(bar, row);
  build_text_toggles(bar, row, features.extra_toggles);
  if (features.lists) {
    add_tool_sep(bar, row);
    build_list_toggles(bar, row);
  }
  if (features.alignment) {
    add_tool_sep(bar, row);
    build_alignment_group(bar, row);
  }
  add_tool_sep(bar, row);
  build_link_image(bar, row);
  // The stretch takes the spare width, which keeps the zoom control and the description toggle at
  // the right edge.
  row->addStretch(1);
  zoom_control_ = new ZoomControl(bar);
  row->addWidget(zoom_control_, 0, Qt::AlignVCenter);

  // Built by hand because add_tool_sep returns no pointer, and this separator has to be hidden and
  // shown together with the toggle after it.
  description_separator_ = new QFrame(bar);
  description_separator_->setObjectName(QStringLiteral("docSep"));
  description_separator_->setAttribute(Qt::WA_StyledBackground);
  description_separator_->setFixedSize(kSeparatorWidth, kSeparatorHeight);
  description_separator_->hide();
  row->addWidget(description_separator_, 0, Qt::AlignVCenter);

  description_toggle_ = new QToolButton(bar);
  description_toggle_->setObjectName(QStringLiteral("descToggle"));
  // This button has no glyph property, so retint draws it from the SVG named here. The name is
  // read again on each retint, so a new icon takes a change of the property and then a retint.
  description_toggle_->setProperty(kSvgIconProperty, QString::fromLatin1(kShowDescriptionIcon));
  description_toggle_->setFixedSize(kToggleSize, kToggleSize);
  description_toggle_->setIconSize(QSize(kToggleIconSize, kToggleIconSize));
  description_toggle_->setToolTip(tr("Edit metadata (description)"));
  description_toggle_->setAutoRaise(true);
  description_toggle_->setCheckable(true);
  description_toggle_->hide();
  connect(description_toggle_, &QToolButton::clicked, this, &RichEditorWidget::toggle_description);
  row->addWidget(description_toggle_, 0, Qt::AlignVCenter);
  // It stays enabled while the pane shows: it is the way back.
  tinted_buttons_.append(description_toggle_);

  // add_tool_btn gives its buttons no icon, so this first pass has to come after the last button
  // was added to tinted_buttons_.
  apply_icon_theme();
  apply_toolbar_theme();
  // Both calls are needed on a theme change: the icons are pixmaps with the colour already painted
  // in, which a new style sheet does not alter. With the tab as context, the connection ends when
  // the tab is destroyed.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
    apply_icon_theme();
    apply_toolbar_theme();
  });
}

void RichEditorWidget::build_style_combo(QWidget* bar, QHBoxLayout* row) {
  style_combo_ = new QComboBox(bar);
  style_combo_->setObjectName(QStringLiteral("docHeading"));
  style_combo_->setToolTip(tr("Paragraph style"));
  style_combo_->setMinimumWidth(kComboMinWidth);
  style_combo_->setFixedHeight(kComboHeight);
  // Only the quote and code styles depend on the codec; body text and the three headings are
  // offered for any format.
  const richtext::ParagraphStyles offered = codec_ != nullptr ? codec_->paragraph_styles() : richtext::ParagraphStyles{};
  struct Item {
    ParaStyle style;
    QString label;
    const char* id;
    bool shown;
  };
  // A row's index is not its style value, as rows can be left out. With code offered but not
  // quote, Code is row 4 while its value is 5, so the style has to be read from the item's data.
  const Item items[] = {
      {ParaStyle::Body, tr("Body"), "body", true},
      {ParaStyle::Heading1, tr("Heading 1"), "h1", true},
      {ParaStyle::Heading2, tr("Heading 2"), "h2", true},
      {ParaStyle::Heading3, tr("Heading 3"), "h3", true},
      {ParaStyle::Quote, tr("Quote"), "quote", offered.quote},
      {ParaStyle::Code, tr("Code"), "code", offered.code},
  };
  for (const Item& item : items) {
    if (!item.shown) continue;
    // The count before the insertion is the index the new row gets. addItem stores the style under
    // Qt::UserRole, which is why the text id goes one role higher.
    const int index = style_combo_->count();
    style_combo_->addItem(item.label, static_cast<int>(item.style));
    style_combo_->setItemData(index, style_font(item.style), Qt::FontRole);
    style_combo_->setItemData(index, QString::fromLatin1(item.id), Qt::UserRole + 1);
  }
  // activated comes only from a choice by the user, so code that moves the box to another row does
  // not restyle the paragraph.
  connect(style_combo_, &QComboBox::activated, this, [this](int index) {
    apply_paragraph_style(static_cast<ParaStyle>(style_combo_->itemData(index).toInt()));
  });
  row->addWidget(style_combo_, 0, Qt::AlignVCenter);
  disabled_with_description_.append(style_combo_);
}

// The holder adds 5 px on each side of the 1 px line, which makes it 11 px wide. With the row's
// spacing of 2 px the line stands 7 px from its neighbours.
void RichEditorWidget::add_tool_sep(QWidget* bar, QHBoxLayout* row) {
  auto* holder = new QWidget(bar);
  auto* around = new QHBoxLayout(holder);
  around->setContentsMargins(5, 0, 5, 0);
  around->setSpacing(0);
  auto* line = new QFrame(holder);
  line->setObjectName(QStringLiteral("docSep"));
  line->setAttribute(Qt::WA_StyledBackground);
  line->setFixedSize(kSeparatorWidth, kSeparatorHeight);
  around->addWidget(line);
  row->addWidget(holder, 0, Qt::AlignVCenter);
}

// The object name picks the style rule and may be shared by several buttons; the role tells them
// apart. A new object name also has to be added to the selectors in apply_toolbar_theme. The
// parent owns the button, and the two lists hold plain pointers to it.
QToolButton* RichEditorWidget::add_tool_btn(QWidget* parent, QHBoxLayout* row, DocGlyph glyph, const QString& tooltip,
                                            bool checkable, const QString& name, const QString& role,
                                            std::function<void()> action) {
  auto* button = new QToolButton(parent);
  button->setProperty(kGlyphProperty, static_cast<int>(glyph));
  button->setProperty("role", role);
  button->setObjectName(name);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setIconSize(QSize(kButtonIcon, kButtonIcon));
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  button->setCheckable(checkable);
  // The action must hold something callable, as an empty std::function throws when the button is
  // clicked. A checkable button has already flipped its checked state by the time the action runs.
  connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
  row->addWidget(button, 0, Qt::AlignVCenter);
  disabled_with_description_.append(button);
  tinted_buttons_.append(button);
  return button;
}

// Without with_underline, underline_button_ stays null, so code that goes through the toggles has
// to allow for that.
void RichEditorWidget::build_text_toggles(QWidget* bar, QHBoxLayout* row, bool with_underline) {
  const QString toggle = QStringLiteral("docToggle");
  bold_button_ = add_tool_btn(bar, row, DocGlyph::Bold, tr("Bold"), true, toggle, QStringLiteral("bold"),
                              [this] { toggle_bold(); });
  italic_button_ = add_tool_btn(bar, row, DocGlyph::Italic, tr("Italic"), true, toggle, QStringLiteral("italic"),
                                [this] { toggle_italic(); });
  if (with_underline)
    underline_button_ = add_tool_btn(bar, row, DocGlyph::Underline, tr("Underline"), true, toggle,
                                     QStringLiteral("underline"), [this] { toggle_underline(); });
  strike_button_ = add_tool_btn(bar, row, DocGlyph::Strike, tr("Strikethrough"), true, QStringLiteral("strikeToggle"),
                                QStringLiteral("strike"), [this] { toggle_strike(); });
}

// The two buttons are in no exclusive group, so Qt does not uncheck one when the other is checked;
// the states follow the caret through sync_format_state.
void RichEditorWidget::build_list_toggles(QWidget* bar, QHBoxLayout* row) {
  const QString toggle = QStringLiteral("docToggle");
  bullet_list_button_ = add_tool_btn(bar, row, DocGlyph::BulletList, tr("Bullet list"), true, toggle,
                                     QStringLiteral("bulletList"), [this] { toggle_list(false); });
  numbered_list_button_ = add_tool_btn(bar, row, DocGlyph::NumberedList, tr("Numbered list"), true, toggle,
                                       QStringLiteral("numberedList"), [this] { toggle_list(true); });
}

// As with the lists, no button group links these four. Each passes a purely horizontal flag, so
// centring uses AlignHCenter and not AlignCenter, which would include the vertical one.
void RichEditorWidget::build_alignment_group(QWidget* bar, QHBoxLayout* row) {
  const QString toggle = QStringLiteral("docToggle");
  align_left_button_ = add_tool_btn(bar, row, DocGlyph::AlignLeft, tr("Align left"), true, toggle,
                                    QStringLiteral("alignLeft"), [this] { align(Qt::AlignLeft); });
  align_center_button_ = add_tool_btn(bar, row, DocGlyph::AlignCenter, tr("Align centre"), true, toggle,
                                      QStringLiteral("alignCenter"), [this] { align(Qt::AlignHCenter); });
  align_right_button_ = add_tool_btn(bar, row, DocGlyph::AlignRight, tr("Align right"), true, toggle,
                                     QStringLiteral("alignRight"), [this] { align(Qt::AlignRight); });
  justify_button_ = add_tool_btn(bar, row, DocGlyph::AlignJustify, tr("Justify"), true, toggle,
                                 QStringLiteral("alignJustify"), [this] { align(Qt::AlignJustify); });
}

// Added whatever the codec's features say. The link button is checkable so that it can show a link
// at the caret; the image button is not, so retint keeps it in the dim colour.
void RichEditorWidget::build_link_image(QWidget* bar, QHBoxLayout* row) {
  link_button_ = add_tool_btn(bar, row, DocGlyph::Link, tr("Link\u2026 \u00b7 Ctrl+K"), true,
                              QStringLiteral("linkToggle"), QStringLiteral("link"), [this] { link_action(); });
  image_button_ = add_tool_btn(bar, row, DocGlyph::Image, tr("Image\u2026"), false, QStringLiteral("imageBtn"),
                               QStringLiteral("image"), [this] { insert_image_dialog(); });
}

void RichEditorWidget::apply_toolbar_theme() {
  if (toolbar_ == nullptr) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // Each arg call fills the lowest place numbers still open, so the order of the calls matters: 1
  // and 2 take the background and the border, 3 the radius, then 4 to 6 the checked, text and
  // hover colours. The checked:hover selectors keep a checked button in its checked colour under
  // the mouse. A theme radius of 8 gives corners of 7 px.
  toolbar_->setStyleSheet(
      QStringLiteral(
          "QWidget#docToolbar { background:%1; border-bottom:1px solid %2; }"
          "QToolButton#docToggle, QToolButton#strikeToggle, QToolButton#linkToggle, QToolButton#imageBtn "
          "{ border:none; border-radius:%3px; background:transparent; }"
          "QToolButton#docToggle:hover, QToolButton#strikeToggle:hover, QToolButton#linkToggle:hover, "
          "QToolButton#imageBtn:hover { background:%6; }"
          "QToolButton#docToggle:checked, QToolButton#strikeToggle:checked, QToolButton#linkToggle:checked, "
          "QToolButton#docToggle:checked:hover, QToolButton#strikeToggle:checked:hover, "
          "QToolButton#linkToggle:checked:hover { background:%4; }"
          "QComboBox#docHeading { border:1px solid %2; border-radius:%3px; padding:0 10px; color:%5; "
          "background:transparent; }"
          "QFrame#docSep { background:%2; }")
          .arg(tokens.chrome2.name(), css_rgba(tokens.border))
          .arg(tokens.radius - 1)
          .arg(css_rgba(tokens.accentDim), tokens.text.name(), css_rgba(tokens.hover)));
}

// The colour is painted into the icon, so this has to run again after each change of the checked
// state or the theme.
void RichEditorWidget::retint(QToolButton* button) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QVariant glyph = button->property(kGlyphProperty);
  // Tests whether the property is set and not its number, so a glyph with the value 0 still
  // counts.
  if (glyph.isValid()) {
    button->setIcon(doc_icon(static_cast<DocGlyph>(glyph.toInt()), button->isChecked() ? tokens.accent : tokens.textDim,
                             kButtonIcon));
    return;
  }
  const QString resource = button->property(kSvgIconProperty).toString();
  if (resource.isEmpty()) return;
  const qreal ratio = button->devicePixelRatioF();
  // The pixmap is sized in device pixels to stay sharp on scaled screens: 18 px at a ratio of 1.5
  // gives 27, and at 1.25 the 22.5 is rounded to 23.
  const int side = static_cast<int>(std::lround(kToggleIconSize * ratio));
  QPixmap pixmap(side, side);
  // A new pixmap's content is undefined, and the tint below keeps whatever is opaque, so it has to
  // start out transparent.
  pixmap.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is changed and handed to the icon.
    QPainter painter(&pixmap);
    QSvgRenderer(resource).render(&painter);
    // Only the drawn strokes take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tokens.text);
  }
  // Set only after painting, so that the drawing above works in plain device pixels. The 27 px
  // pixmap then counts as 18 px wide at a ratio of 1.5.
  pixmap.setDevicePixelRatio(ratio);
  button->setIcon(QIcon(pixmap));
}

void RichEditorWidget::apply_icon_theme() {
  for (QToolButton* button : tinted_buttons_) retint(button);
}

}  // namespace kiv_app
