// The collation module of vesmarin-sort: the library's collation (ICU's, or
// the system's on Windows) behind the C table of module_interface.h. The
// tool opens it only for the collation order or a locale, so that the
// natural order loads no collation library. Every exception ends here, as a
// status and a message.
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "collation_module/module_interface.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"

// Completes the type that the interface only declares. The tool holds nothing but a pointer to it,
// so the C++ object inside stays on this side.
struct VesmarinModuleCollation {
  std::unique_ptr<vesmarin::Collation> collation;
};

namespace {

// The text may be a temporary that dies after this call, so `put` must copy it before returning.
void Put(VesmarinModuleText put, void* into, const std::string& text) {
  put(into, text.data(), text.size());
}

// Runs `call`, turning what it throws into a status (and a message).
template <class Call>
int Guarded(Call call, VesmarinModuleText put = nullptr, void* into = nullptr) noexcept {
  // std::bad_alloc derives from std::exception, so its handler must come first, or running out of
  // memory would be reported as kModuleFailed.
  try {
    call();
    return kModuleDone;
  } catch (const std::bad_alloc&) {
    // No message is sent: the status alone makes the tool raise its own std::bad_alloc.
    return kModuleNoMemory;
  } catch (const std::exception& error) {
    // Without a callback the message is dropped and only the status tells of the failure. The text
    // of what() lives as long as the exception, so it is handed over inside the handler.
    if (put != nullptr) put(into, error.what(), std::strlen(error.what()));
    return kModuleFailed;
  }
}

// The string is built inside the lambda, so that running out of memory there also becomes a
// status. The length is passed along, so the name needs no terminating null.
int HasCollation(const char* locale, std::size_t length, int* has) {
  return Guarded([&] { *has = vesmarin::HasCollation(std::string(locale, length)) ? 1 : 0; });
}

// The same callback receives the locale on success and the error message on failure; the status
// tells the caller which one it got. UserCodeSet and VersionText work the same way.
int UserLocale(VesmarinModuleText put, void* into) {
  return Guarded([&] { Put(put, into, vesmarin::UserCollationLocale()); }, put, into);
}

int UserCodeSet(VesmarinModuleText put, void* into) {
  return Guarded([&] { Put(put, into, vesmarin::UserCodeSet()); }, put, into);
}

int Open(const char* locale, std::size_t localeLength, int caseSensitive, const char* codeSet,
         std::size_t codeSetLength, VesmarinModuleCollation** made, VesmarinModuleText put,
         void* into) {
  return Guarded(
      [&] {
        // The unique_ptr owns the wrapper until MakeCollation has succeeded. If that throws, the
        // wrapper is freed and *made is left as it was, so the tool's handle stays null and is not
        // closed.
        auto opened = std::make_unique<VesmarinModuleCollation>();
        opened->collation =
            vesmarin::MakeCollation(std::string(locale, localeLength), caseSensitive != 0,
                                    std::string(codeSet, codeSetLength));
        *made = opened.release();
      },
      put, into);
}

int Clone(const VesmarinModuleCollation* collation, VesmarinModuleCollation** made,
          VesmarinModuleText put, void* into) {
  return Guarded(
      [&] {
        // As in Open, *made is set last. The clone gets a wrapper of its own, so it and its source
        // are closed separately.
        auto clone = std::make_unique<VesmarinModuleCollation>();
        clone->collation = collation->collation->Clone();
        *made = clone.release();
      },
      put, into);
}

// Deleted here and not by the tool, because the memory came from this side's C++ runtime.
void Close(VesmarinModuleCollation* collation) {
  delete collation;
}

// Takes no callback, so a failure comes back as a status without a message. The names are passed
// as views and *order is written only on success.
int Compare(const VesmarinModuleCollation* collation, const char* first, std::size_t firstLength,
            const char* second, std::size_t secondLength, int* order) {
  return Guarded([&] {
    *order = collation->collation->Compare({first, firstLength}, {second, secondLength});
  });
}

// The key goes straight into the caller's buffer of `room` bytes; only its length is passed back
// separately.
int SortKey(const VesmarinModuleCollation* collation, const char* name, std::size_t length,
            std::uint8_t* key, std::size_t room, std::size_t* keyLength) {
  return Guarded([&] { *keyLength = collation->collation->SortKey({name, length}, key, room); });
}

int VersionText(const VesmarinModuleCollation* collation, VesmarinModuleText put, void* into) {
  return Guarded([&] { Put(put, into, collation->collation->Version()); }, put, into);
}

// The tool's long text, read through its callback.
class ModuleLongText final : public vesmarin::LongText {
 public:
  // Keeps a reference, so the caller's struct must outlive this object. CompareLong and
  // LongKeyStart make it on the stack for one call.
  explicit ModuleLongText(const VesmarinModuleLongText& text) noexcept : text_(text) {}

  std::uint64_t Size() const override { return text_.size; }
  std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) override {
    const std::int64_t got = text_.read(text_.text, at, bytes, room);
    // A count below zero means that the tool's read failed. The exception leaves the collation
    // code and Guarded turns it into kModuleFailed; the tool then raises the error it kept, not
    // this message.
    if (got < 0) throw vesmarin::Exception("cannot read a long line");
    return static_cast<std::size_t>(got);
  }

 private:
  const VesmarinModuleLongText& text_;
};

int ReadsLongTexts(const VesmarinModuleCollation* collation, int* reads) {
  return Guarded([&] { *reads = collation->collation->ReadsLongTexts() ? 1 : 0; });
}

int CompareLong(const VesmarinModuleCollation* collation, const VesmarinModuleLongText* first,
                const VesmarinModuleLongText* second, int* order, VesmarinModuleText put,
                void* into) {
  return Guarded(
      [&] {
        // Each text gets its own adapter, so the collation can read from both in turn, at any
        // offsets.
        ModuleLongText left(*first);
        ModuleLongText right(*second);
        *order = collation->collation->CompareLong(left, right);
      },
      put, into);
}

int LongKeyStart(const VesmarinModuleCollation* collation, const VesmarinModuleLongText* text,
                 std::uint8_t* key, std::size_t room, std::size_t* length, VesmarinModuleText put,
                 void* into) {
  return Guarded(
      [&] {
        ModuleLongText units(*text);
        *length = collation->collation->LongKeyStart(units, key, room);
      },
      put, into);
}

// The entries must follow the field order of VesmarinCollationModule. Most swaps would not
// compile, but UserLocale and UserCodeSet have the same type, and exchanging them would go
// unnoticed. The table is a compile-time constant, so it is ready as soon as the module is loaded.
constexpr VesmarinCollationModule kTable{
    vesmarin::cli::kCollationModuleVersion,
    VESMARIN_VERSION,
    HasCollation,
    UserLocale,
    UserCodeSet,
    Open,
    Clone,
    Close,
    Compare,
    SortKey,
    VersionText,
    ReadsLongTexts,
    CompareLong,
    LongKeyStart,
};

}  // namespace

#ifdef _WIN32
#define VESMARIN_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
// Keeps the symbol visible even when the module is built with hidden visibility; extern "C" keeps
// its name unmangled, so that it can be found by its plain text.
#define VESMARIN_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The name must match the string in kCollationModuleEntry, by which the tool looks it up. The
// pointer stays valid while the module is loaded.
VESMARIN_MODULE_EXPORT const VesmarinCollationModule* vesmarin_collation_module() {
  return &kTable;
}
