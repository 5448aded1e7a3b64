// The chips under the search panel's query field: the scope, the project
// rules that apply (locks), the file sets and typed patterns of the filter,
// and the chip that opens the filter field. The kind gives the chip its
// object name, which token_qss styles; set and pattern chips draw a cross,
// chips with a menu a chevron, both in the last 14 pixels of the chip.
//
//   auto* chip = new SearchToken(TokenKind::Set, row);
//   chip->setText(tr("C++"));
//   chip->set_cross_color(tokens.accent);
//   panel->setStyleSheet(panel_qss + token_qss(tokens));
//
// The dynamic properties "hasMenu" (set_has_menu) and "warn" (set by the
// owner on a lock chip whose rule needs attention) select style rules.
// GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QToolButton>

#include "app/theme/ThemeTokens.h"

namespace kiv_app {

enum class TokenKind {
  Scope = 0,    // "scopeToken"
  Lock = 1,     // "lockToken"
  Set = 2,      // "setToken"
  Pattern = 3,  // "patternToken"
  Add = 4,      // "addToken"
};

class SearchToken : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int kHeight = 20;
  static constexpr int kIconSize = 11;
  // The icon's left edge, counted from the chip's right edge.
  static constexpr int kIconInset = 14;

  SearchToken(TokenKind kind, QWidget* parent = nullptr);

  TokenKind kind() const { return kind_; }
  bool has_menu() const { return has_menu_; }

  // A chip with a menu opens it on a press and draws the chevron; the
  // "hasMenu" property follows, and the style sheet is applied again.
  void set_has_menu(bool has_menu);
  void set_chevron_color(const QColor& color);
  void set_cross_color(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TokenKind kind_;
  bool has_menu_ = false;
  QIcon chevron_;  // null until set_chevron_color
  QIcon cross_;    // null until set_cross_color
};

// The style sheet of every chip and of the panel's filter field
// ("QLineEdit#filterEdit"), which sits in the chips' row.
QString token_qss(const ThemeTokens& tokens);

}  // namespace kiv_app
