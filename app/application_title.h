// The application's title, derived from the program file's path.
#pragma once

#include <QString>

namespace vesmarin::app {

// What follows the last "/" or "\", cut at its first ".", lower-cased from
// the second character on: "/usr/bin/SortDemo.Beta.EXE" gives "Sortdemo".
QString ApplicationTitle(const QString& programPath);

}  // namespace vesmarin::app
