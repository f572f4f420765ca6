// The table of functions through which vesmarin-sort reaches the collation
// module: the library's collation functions (vesmarin/collation.h) and the
// calls of its Collation, in C types only, so that no C++ object, allocation
// or exception crosses between the two (the Windows build links a C++
// runtime into each). Errors come back as a status; a message, a locale
// name or a version comes back through a callback that copies it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A collation opened by the module, used by one thread at a time.
struct VesmarinModuleCollation;

// How a call ended.
enum VesmarinModuleStatus : int {
  kModuleDone = 0,
  kModuleNoMemory = 1,  // std::bad_alloc in the module
  kModuleFailed = 2,    // an error, its message given to the callback
};

// Receives a text the module gives back; `into` is the caller's, handed
// through.
typedef void (*VesmarinModuleText)(void* into, const char* text, std::size_t length);

// A text too long to hold (vesmarin/long_text.h), read for the module by
// the tool: `read` puts up to `room` bytes from byte `at` on into `bytes`
// and returns their count, or -1 where the tool cannot read them (the tool
// keeps what went wrong).
struct VesmarinModuleLongText {
  std::uint64_t size;
  std::int64_t (*read)(void* text, std::uint64_t at, char* bytes, std::size_t room);
  void* text;
};

struct VesmarinCollationModule {
  // kCollationModuleVersion of the build that made the module.
  std::uint32_t version;
  // The Vesmarin version of that build: the tool takes a module of its own
  // build only.
  const char* build;

  // HasCollation(locale) into *has (0 or 1).
  int (*has_collation)(const char* locale, std::size_t length, int* has);
  // UserCollationLocale() and UserCodeSet(), given to `put`.
  int (*user_locale)(VesmarinModuleText put, void* into);
  int (*user_code_set)(VesmarinModuleText put, void* into);
  // MakeCollation(locale, case_sensitive, code_set) into *made.
  int (*open)(const char* locale, std::size_t locale_length, int case_sensitive,
              const char* code_set, std::size_t code_set_length, VesmarinModuleCollation** made,
              VesmarinModuleText put, void* into);
  // Collation::Clone into *made.
  int (*clone)(const VesmarinModuleCollation* collation, VesmarinModuleCollation** made,
               VesmarinModuleText put, void* into);
  void (*close)(VesmarinModuleCollation* collation);
  // Collation::Compare into *order.
  int (*compare)(const VesmarinModuleCollation* collation, const char* first,
                 std::size_t first_length, const char* second, std::size_t second_length,
                 int* order);
  // Collation::SortKey into *length.
  int (*sort_key)(const VesmarinModuleCollation* collation, const char* name, std::size_t length,
                  std::uint8_t* key, std::size_t room, std::size_t* key_length);
  // Collation::Version, given to `put`.
  int (*version_text)(const VesmarinModuleCollation* collation, VesmarinModuleText put, void* into);

  // Since version 2. Collation::ReadsLongTexts into *reads (0 or 1).
  int (*reads_long_texts)(const VesmarinModuleCollation* collation, int* reads);
  // Collation::CompareLong into *order.
  int (*compare_long)(const VesmarinModuleCollation* collation, const VesmarinModuleLongText* first,
                      const VesmarinModuleLongText* second, int* order, VesmarinModuleText put,
                      void* into);
  // Collation::LongKeyStart into *length.
  int (*long_key_start)(const VesmarinModuleCollation* collation,
                        const VesmarinModuleLongText* text, std::uint8_t* key, std::size_t room,
                        std::size_t* length, VesmarinModuleText put, void* into);
};

}  // extern "C"

namespace vesmarin::cli {

// Raised whenever the table above changes.
inline constexpr std::uint32_t kCollationModuleVersion = 2;

// The module's one exported function, which returns its table.
inline constexpr const char* kCollationModuleEntry = "vesmarin_collation_module";
using CollationModuleEntry = const VesmarinCollationModule* (*)();

}  // namespace vesmarin::cli
