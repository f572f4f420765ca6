// File names in messages, quoted as GNU sort quotes them, so that a message
// shows the name as a shell reads it back: a name that a shell takes as it
// is stays bare ("cannot read: notes.txt"), any other is quoted
// ("cannot read: 'my notes': ...").
#pragma once

#include <string>
#include <string_view>

namespace vesmarin::cli {

enum class Quoting {
  kWhereNeeded,  // bare when a shell reads the name as it is; a ':' is quoted too
  kAlways,       // between quotes whatever it holds
};

// `name` for a message: between apostrophes, an apostrophe in it as '\'';
// between double quotes instead when it holds an apostrophe and otherwise
// only letters, digits, space and % + , - . / : @ ] _ (and # or ~ first),
// and in a UTF-8 code set well-formed characters beyond ASCII;
// a control byte as $'\n', $'\t' or octal $'\001' outside the apostrophes.
// A byte of 0x80 or above is a control byte too unless the user's code set is
// UTF-8 and it is part of a well-formed character.
std::string QuotedFileName(std::string_view name, Quoting quoting = Quoting::kWhereNeeded);

}  // namespace vesmarin::cli
