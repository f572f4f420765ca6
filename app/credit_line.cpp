/*
 * Fills the year and the address into a text whose authors are compiled in.
 */
#include "credit_line.h"

namespace vesmarin::app {

QString CreditLine(int year, const QString& address) {
  return QStringLiteral("Copyright \u00A9 %1 " VESMARIN_AUTHORS " \u2013 %2")
      .arg(year)
      .arg(address);
}

}  // namespace vesmarin::app
