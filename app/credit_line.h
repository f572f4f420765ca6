// The credit line along the bottom of the window.
#pragma once

#include <QString>

namespace vesmarin::app {

// "Copyright © <year> <authors> – <address>", the authors set by the build
// (VESMARIN_AUTHORS).
QString CreditLine(int year, const QString& address);

}  // namespace vesmarin::app
