// Whether a call throws an error of a given type with exactly a given message,
// told as a description of what happened instead ("" when it did), for tests
// (expect_error.h) and fuzz targets alike: nothing thrown, another type with
// its message, or the message that came and where it departs from the
// expected one. Long messages are cut short (escaped.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "escaped.h"

namespace vesmarin::testing {

// The readable name of a type, where the compiler's runtime can tell it.
inline std::string TypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && name) return name.get();
#endif
  return type.name();
}

// The message of an error: Message() where it has one (it may hold any byte),
// else what().
template <class Error>
std::string MessageOf(const Error& error) {
  if constexpr (requires { error.Message(); }) {
    return std::string(error.Message());
  } else {
    return error.what();
  }
}

// "" when `call()` throws an Error (or a type derived from it) whose message
// is exactly `message`; else what it did.
template <class Error, class Call>
std::string ErrorFault(Call&& call, std::string_view message) {
  const std::string expected = TypeName(typeid(Error)) + " " + Quoted(message);
  // The expected type is caught in a block of its own, so that any Error,
  // std::exception itself included, may be asked for.
  try {
    try {
      static_cast<void>(std::forward<Call>(call)());  // a result is not asked for
    } catch (const Error& error) {
      const std::string got = MessageOf(error);
      if (got == message) return "";
      std::size_t same = 0;
      while (same < got.size() && same < message.size() && got[same] == message[same]) ++same;
      std::string fault = "threw " + TypeName(typeid(error)) + " " + Quoted(got) +
                          ", which departs at byte " + std::to_string(same) +
                          " from the expected " + expected;
      // Where the departure lies beyond what the quotes show, show it too.
      if (same + 20 > kEscapedBytes) {
        const std::size_t from = same - std::min<std::size_t>(same, 20);
        fault += "; from byte " + std::to_string(from) + " on, " +
                 Quoted(std::string_view(got).substr(from)) + " against " +
                 Quoted(message.substr(from));
      }
      return fault;
    }
  } catch (const std::exception& error) {
    return "threw " + TypeName(typeid(error)) + " " + Quoted(error.what()) + " instead of " +
           expected;
  } catch (...) {
    return "threw something that is no std::exception instead of " + expected;
  }
  return "threw nothing instead of " + expected;
}

}  // namespace vesmarin::testing
