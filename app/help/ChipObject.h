// Draws the chips of a help article's header: small rounded labels such as
// "Applies to text · csv", each one object replacement character whose
// character format has the object type kChipObjectType and carries its
// label and value. One instance per article view, registered with the
// view's document layout.
//
//   QTextCharFormat format;
//   format.setObjectType(kChipObjectType);
//   format.setProperty(kChipLabelProperty, label);
//   format.setProperty(kChipValueProperty, value);
//   cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
//
// Colours come from the current theme at paint time. GUI thread only.
#pragma once

#include <QFont>
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

namespace kiv_app::help {

inline constexpr int kChipObjectType = QTextFormat::UserObject + 1;
inline constexpr int kChipLabelProperty = QTextFormat::UserProperty + 1;  // may be empty
inline constexpr int kChipValueProperty = QTextFormat::UserProperty + 2;

class ChipObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit ChipObject(QObject* parent = nullptr);

  // The value's width, the label's and a gap of 5 when there is a label,
  // and 22 for the padding and the space after the pill; the font's height
  // and 6.
  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

  // The document's default font at 0.8 of its size.
  static QFont chip_font(const QTextDocument* document);
};

}  // namespace kiv_app::help
