// What the font tests need to see of the application font database.
#pragma once

#include <QFontDatabase>
#include <QStringList>

namespace kiv_app_test {

// The families of every font added to the application so far. Ids of
// application fonts count up from 0, so a short probe finds them all.
inline QList<QStringList> application_font_families() {
  QList<QStringList> found;
  for (int id = 0; id < 32; ++id) {
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) found << families;
  }
  return found;
}

}  // namespace kiv_app_test
