#include "application_title.h"

namespace vesmarin::app {

QString ApplicationTitle(const QString& programPath) {
  const qsizetype slash = std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\'));
  QString name = programPath.mid(slash + 1);
  const qsizetype period = name.indexOf(u'.');
  if (period >= 0) name.truncate(period);
  if (name.isEmpty()) return name;
  // The first character is a whole code point, also outside the BMP.
  const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

}  // namespace vesmarin::app
