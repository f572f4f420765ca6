// The credit line along the bottom of the window.
#pragma once

#include <QString>

namespace vesmarin::app {

// "Copyright © <year> the Vesmarin authors – <address>".
QString CreditLine(int year, const QString& address);

}  // namespace vesmarin::app
