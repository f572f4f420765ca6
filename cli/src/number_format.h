// The punctuation of numbers in -n and -h keys: the user's LC_NUMERIC, as
// GNU sort takes it.
#pragma once

#include "vesmarin/numeric_key.h"

namespace vesmarin::cli {

// The decimal point and thousands separator of the user's LC_NUMERIC (from
// LC_ALL, LC_NUMERIC, LANG), each only where it is one byte: a decimal
// point of more bytes or none is '.', such a thousands separator none. The
// C locale's where the locale cannot be opened, and on Windows.
NumberFormat UserNumberFormat();

}  // namespace vesmarin::cli
