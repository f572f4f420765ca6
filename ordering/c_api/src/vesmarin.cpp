// The C interface over the ordering library. Every error the library throws
// is caught here and becomes an error code and a message: nothing thrown
// crosses into C.
#include "vesmarin/vesmarin.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/sort_key.h"

// Keeps one of two orders of names behind a handle and lets C callers compare names or make sort
// keys with it. A null `collation` means the natural order, and compare, key and clone branch on
// that pointer. The makers check their flags, then build the handle inside Guard, which turns
// exceptions into codes, and Made passes ownership to the caller only on success.
// vesmarin_order_free ends the life of the handle and of its version string.
struct vesmarin_order {
  unsigned flags;
  std::unique_ptr<vesmarin::Collation> collation;  // null for the natural order
  std::string version;
};

namespace {

// The natural order's version string: the words of release 1.0, which users
// store beside their keys.
constexpr const char* kNaturalVersion = "vesmarin custom key format 1";
// The C header cannot use the library's constant, so it repeats the number; the build stops if
// only one of them changes.
static_assert(VESMARIN_KEY_FORMAT == vesmarin::kNaturalKeyFormat);

int Fail(vesmarin_error* error, int code, const char* message) noexcept {
  if (error != nullptr) {
    error->code = code;
    // The "%s" keeps a percent sign inside a message from being read as a format, and snprintf
    // cuts longer text to the buffer, terminating zero included.
    std::snprintf(error->message, sizeof error->message, "%s", message);
  }
  return code;
}

// Clears an error struct that is used again, so that the message of an earlier failure does not
// stay beside VESMARIN_OK.
int Succeed(vesmarin_error* error) noexcept {
  if (error != nullptr) {
    error->code = VESMARIN_OK;
    error->message[0] = '\0';
  }
  return VESMARIN_OK;
}

// Runs `body`, turning what it throws into an error code.
template <class Body>
int Guard(vesmarin_error* error, int failure, const Body& body) noexcept {
  // Handlers are tried in order, so the one for std::bad_alloc must stand before std::exception,
  // which would take it too. `failure` is the code for whatever has no code of its own.
  try {
    return body();
  } catch (const vesmarin::EConvertError& e) {
    return Fail(error, VESMARIN_ERROR_NUMBER, e.what());
  } catch (const std::bad_alloc&) {
    return Fail(error, VESMARIN_ERROR_NO_MEMORY, "out of memory");
  } catch (const std::exception& e) {
    return Fail(error, failure, e.what());
  } catch (...) {
    return Fail(error, failure, "unknown error");
  }
}

// Releases the pointer only on success; after a failure, whatever `order` holds is freed when the
// maker's unique_ptr goes out of scope.
vesmarin_order* Made(int status, std::unique_ptr<vesmarin_order>& order) noexcept {
  return status == VESMARIN_OK ? order.release() : nullptr;
}

}  // namespace

extern "C" {

vesmarin_order* vesmarin_natural_order(unsigned flags, vesmarin_error* error) {
  // Any bit but VESMARIN_STRICT is refused: 8 & ~1 is 8, and VESMARIN_CASE_SENSITIVE, 2, fails the
  // same way.
  if ((flags & ~unsigned{VESMARIN_STRICT}) != 0) {
    Fail(error, VESMARIN_ERROR_ARGUMENT, "unknown flags for the natural order");
    return nullptr;
  }
  std::unique_ptr<vesmarin_order> order;
  const int status = Guard(error, VESMARIN_ERROR_ARGUMENT, [&] {
    order.reset(new vesmarin_order{flags, nullptr, kNaturalVersion});
    return Succeed(error);
  });
  return Made(status, order);
}

vesmarin_order* vesmarin_collation_order(const char* locale, unsigned flags,
                                         vesmarin_error* error) {
  if ((flags & ~unsigned{VESMARIN_CASE_SENSITIVE}) != 0) {
    Fail(error, VESMARIN_ERROR_ARGUMENT, "unknown flags for the collation order");
    return nullptr;
  }
  std::unique_ptr<vesmarin_order> order;
  const int status = Guard(error, VESMARIN_ERROR_COLLATION, [&] {
    // A locale the caller names must have a collation; the user's, from the
    // environment, falls back to the root collation as in vesmarin-sort.
    const bool caseSensitive = (flags & VESMARIN_CASE_SENSITIVE) != 0;
    auto collation =
        locale != nullptr
            ? vesmarin::MakeNamedCollation(locale, caseSensitive, "UTF-8")
            : vesmarin::MakeCollation(vesmarin::UserCollationLocale(), caseSensitive, "UTF-8");
    // Read before the move below: members are initialised in order, so `collation` would already
    // be null when the version's turn came.
    std::string version = collation->Version();
    order.reset(new vesmarin_order{flags, std::move(collation), std::move(version)});
    return Succeed(error);
  });
  return Made(status, order);
}

vesmarin_order* vesmarin_order_clone(const vesmarin_order* order, vesmarin_error* error) {
  if (order == nullptr) {
    Fail(error, VESMARIN_ERROR_ARGUMENT, "no order to clone");
    return nullptr;
  }
  std::unique_ptr<vesmarin_order> clone;
  const int status = Guard(error, VESMARIN_ERROR_COLLATION, [&] {
    // A null collation stays null, so a natural order clones to a natural order. The version text
    // is copied, so the clone's string outlives the original handle.
    clone.reset(new vesmarin_order{
        order->flags, order->collation ? order->collation->Clone() : nullptr, order->version});
    return Succeed(error);
  });
  return Made(status, clone);
}

void vesmarin_order_free(vesmarin_order* order) {
  delete order;
}

const char* vesmarin_order_version(const vesmarin_order* order) {
  return order != nullptr ? order->version.c_str() : "";
}

int vesmarin_compare(const vesmarin_order* order, const char* a, size_t a_length, const char* b,
                     size_t b_length, int* result, vesmarin_error* error) {
  if (order == nullptr || result == nullptr || (a == nullptr && a_length != 0) ||
      (b == nullptr && b_length != 0)) {
    return Fail(error, VESMARIN_ERROR_ARGUMENT, "a null pointer given to vesmarin_compare");
  }
  // An empty name may come with any pointer, null included; its view is then made over "" and the
  // caller's pointer is not used.
  const std::string_view first(a_length != 0 ? a : "", a_length);
  const std::string_view second(b_length != 0 ? b : "", b_length);
  return Guard(error, VESMARIN_ERROR_COLLATION, [&] {
    if (order->collation) {
      const int order_ = order->collation->Compare(first, second);
      // -2 is the collation's sign of failure, not a rank; returning here leaves the caller's
      // *result as it was.
      if (order_ == -2)
        return Fail(error, VESMARIN_ERROR_COLLATION, "the collation cannot compare the names");
      *result = order_;
    } else {
      *result = vesmarin::CompareNames(first, second,
                                       (order->flags & VESMARIN_STRICT) != 0
                                           ? vesmarin::NumberLimit::kInt32
                                           : vesmarin::NumberLimit::kAnyLength);
    }
    return Succeed(error);
  });
}

int vesmarin_compare_natural(const char* a, size_t a_length, const char* b, size_t b_length) {
  const std::string_view first(a_length != 0 ? a : "", a_length);
  const std::string_view second(b_length != 0 ? b : "", b_length);
  // With numbers of any length the comparison neither throws nor allocates;
  // should that change, byte order keeps the result a total order.
  try {
    return vesmarin::CompareNames(first, second, vesmarin::NumberLimit::kAnyLength);
  } catch (...) {
    // string_view's compare may return any negative or positive number, so only its sign is kept.
    const int order = first.compare(second);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
}

int vesmarin_key(const vesmarin_order* order, const char* name, size_t length, unsigned char* key,
                 size_t room, size_t* key_length, vesmarin_error* error) {
  if (order == nullptr || key_length == nullptr || (name == nullptr && length != 0) ||
      (key == nullptr && room != 0)) {
    return Fail(error, VESMARIN_ERROR_ARGUMENT, "a null pointer given to vesmarin_key");
  }
  const std::string_view text(length != 0 ? name : "", length);
  if (!order->collation) {
    if ((order->flags & VESMARIN_STRICT) != 0) {
      // NaturalSortKey takes no number limit, unlike CompareNames, so a strict order checks the
      // name first; a number too large returns before `key` or *key_length is written.
      const int status = Guard(error, VESMARIN_ERROR_NUMBER, [&] {
        vesmarin::CheckNaturalNumber(text);
        return VESMARIN_OK;
      });
      if (status != VESMARIN_OK) return status;
    }
    *key_length = vesmarin::NaturalSortKey(text, key, room);
    return Succeed(error);
  }
  return Guard(error, VESMARIN_ERROR_COLLATION, [&] {
    // A length of 0 marks failure. A length above `room` is still a success: it goes to
    // *key_length and tells the caller how much room to bring.
    const std::size_t made = order->collation->SortKey(text, key, room);
    if (made == 0)
      return Fail(error, VESMARIN_ERROR_COLLATION, "the collation cannot key the name");
    *key_length = made;
    return Succeed(error);
  });
}

size_t vesmarin_key_bound(size_t length) {
  return vesmarin::NaturalSortKeyBound(length);
}

int vesmarin_key_format(void) {
  return VESMARIN_KEY_FORMAT;
}

const char* vesmarin_version(void) {
  return VESMARIN_LIBRARY_VERSION;
}

// The 1.0 names (symbol version VESMARIN_1), for programs built against them.
vesmarin_order* vesmarin_custom_order(unsigned flags, vesmarin_error* error) {
  return vesmarin_natural_order(flags, error);
}

int vesmarin_compare_custom(const char* a, size_t a_length, const char* b, size_t b_length) {
  return vesmarin_compare_natural(a, a_length, b, b_length);
}

}  // extern "C"
