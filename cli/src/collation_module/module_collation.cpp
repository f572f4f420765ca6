/*
 * Forwards collation calls through a table of C functions loaded at run time, and turns the
 * statuses that come back into C++ exceptions. The first call loads and checks the table; later
 * calls share it. A collation made here owns one handle of the module, hands it to each call and
 * has the module close it. Texts come back through one callback and long texts are read by the
 * module through another. An exception inside either is kept on the caller's side and raised only
 * after the module has returned.
 */
#include "collation_module/module_collation.h"

#include <exception>
#include <new>
#include <string_view>

#include "collation_module/module_interface.h"
#include "system/loadable_module.h"
#include "vesmarin/exceptions.h"

namespace vesmarin::cli {
namespace {

// A text the module gives back; copying it never throws into the module.
struct Text {
  std::string text;
  bool failed = false;
};

void PutText(void* into, const char* text, std::size_t length) noexcept {
  Text& to = *static_cast<Text*>(into);
  try {
    to.text.assign(text, length);
  } catch (...) {
    // The failure is only noted here, since an exception must not pass through the module's
    // frames. Check raises it as std::bad_alloc later.
    to.failed = true;
  }
}

// Raises what a call's status tells: std::bad_alloc, or the module's message.
void Check(int status, const Text& message = {}) {
  // A failed copy counts even when the status is kModuleDone; otherwise Version could return an
  // empty text as if it were the module's answer.
  if (status == kModuleNoMemory || message.failed) throw std::bad_alloc();
  if (status != kModuleDone) {
    // Calls that pass no message, such as compare and sort_key, end with the general text here.
    throw Exception(message.text.empty() ? "the collation module failed" : message.text);
  }
}

const VesmarinCollationModule& OpenTable() {
  // The cast checks nothing about the symbol, so the table is compared with this build before use.
  const auto entry = reinterpret_cast<CollationModuleEntry>(
      system::ModuleSymbol(VESMARIN_COLLATION_MODULE_FROM_TOOL, VESMARIN_COLLATION_MODULE_DIR,
                           VESMARIN_COLLATION_MODULE_FILE, kCollationModuleEntry));
  const VesmarinCollationModule* table = entry();
  // The order matters: another version may lay out the table differently, so `build` is read only
  // once `version`, the first field, matches. The string_view compares the characters, not the
  // pointers.
  if (table == nullptr || table->version != kCollationModuleVersion ||
      std::string_view(table->build) != VESMARIN_VERSION) {
    throw Exception(
        "cannot load the collation module: " + std::string(VESMARIN_COLLATION_MODULE_FILE) +
        " is not of vesmarin-sort " VESMARIN_VERSION);
  }
  return *table;
}

// The table, opened on first use; a failed opening is tried again next time.
const VesmarinCollationModule& Table() {
  // The language makes this initialization happen once even when several threads arrive together:
  // the others wait for the one that opens the module.
  static const VesmarinCollationModule& table = OpenTable();
  return table;
}

// A LongText handed to the module: what its reading throws is kept here,
// and raised again once the module's call is back.
struct LongTextCall {
  LongText& text;
  std::exception_ptr failure;

  // Has the plain function type of the table's `read`; the object comes back as `self`, the
  // pointer that Table() put in.
  static std::int64_t Read(void* self, std::uint64_t at, char* bytes, std::size_t room) noexcept {
    LongTextCall& call = *static_cast<LongTextCall*>(self);
    try {
      return static_cast<std::int64_t>(call.text.Read(at, bytes, room));
    } catch (...) {
      call.failure = std::current_exception();
      return -1;
    }
  }
  // The result points to this object, which must therefore stay in place until the module's call
  // has returned.
  VesmarinModuleLongText Table() noexcept { return {text.Size(), Read, this}; }
  void Rethrow() const {
    if (failure) std::rethrow_exception(failure);
  }
};

class ModuleCollation final : public Collation {
 public:
  // Made empty first, so that the module's collation, once made into
  // Handle(), is closed on every way out.
  explicit ModuleCollation(const VesmarinCollationModule& table) noexcept : table_(table) {}
  ~ModuleCollation() override {
    // The handle is still null when open or clone failed before making one.
    if (handle_ != nullptr) table_.close(handle_);
  }
  // A copy would hold the same handle and close it a second time. Clone makes a separate one.
  ModuleCollation(const ModuleCollation&) = delete;
  ModuleCollation& operator=(const ModuleCollation&) = delete;

  VesmarinModuleCollation** Handle() noexcept { return &handle_; }

  int Compare(std::string_view first, std::string_view second) const override {
    // The start value is never returned: the module sets `order` before it reports kModuleDone,
    // and Check throws on any other status.
    int order = -2;
    Check(
        table_.compare(handle_, first.data(), first.size(), second.data(), second.size(), &order));
    return order;
  }

  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override {
    std::size_t length = 0;
    Check(table_.sort_key(handle_, name.data(), name.size(), key, room, &length));
    return length;
  }

  std::string Version() const override {
    Text version;
    Check(table_.version_text(handle_, PutText, &version), version);
    return version.text;
  }

  bool ReadsLongTexts() const override {
    int reads = 0;
    Check(table_.reads_long_texts(handle_, &reads));
    return reads != 0;
  }

  int CompareLong(LongText& first, LongText& second) const override {
    LongTextCall left{first, nullptr};
    LongTextCall right{second, nullptr};
    const VesmarinModuleLongText leftTable = left.Table();
    const VesmarinModuleLongText rightTable = right.Table();
    int order = -2;
    Text message;
    const int status =
        table_.compare_long(handle_, &leftTable, &rightTable, &order, PutText, &message);
    // Rethrow must come before Check. A failed read reaches the module as -1 and comes back as a
    // general failure, which Check would raise in place of the real cause. If both texts failed,
    // the first one's error is raised.
    left.Rethrow();
    right.Rethrow();
    Check(status, message);
    return order;
  }

  std::size_t LongKeyStart(LongText& text, std::uint8_t* key, std::size_t room) const override {
    LongTextCall call{text, nullptr};
    const VesmarinModuleLongText table = call.Table();
    std::size_t length = 0;
    Text message;
    const int status =
        table_.long_key_start(handle_, &table, key, room, &length, PutText, &message);
    // Before Check for the same reason as in CompareLong: the tool's own read error goes ahead of
    // the module's message.
    call.Rethrow();
    Check(status, message);
    return length;
  }

  std::unique_ptr<Collation> Clone() const override {
    // If the module cannot clone, Check throws and the still empty wrapper is destroyed without a
    // call to close.
    auto clone = std::make_unique<ModuleCollation>(table_);
    Text message;
    Check(table_.clone(handle_, clone->Handle(), PutText, &message), message);
    return clone;
  }

 private:
  const VesmarinCollationModule& table_;
  VesmarinModuleCollation* handle_ = nullptr;  // the module's, closed by it
};

std::string TextOf(int (*call)(VesmarinModuleText, void*)) {
  Text text;
  Check(call(PutText, &text), text);
  return text.text;
}

}  // namespace

bool ModuleHasCollation(const std::string& locale) {
  int has = 0;
  Check(Table().has_collation(locale.data(), locale.size(), &has));
  return has != 0;
}

std::string ModuleUserCollationLocale() {
  return TextOf(Table().user_locale);
}

std::string ModuleUserCodeSet() {
  return TextOf(Table().user_code_set);
}

std::unique_ptr<Collation> ModuleMakeCollation(const std::string& locale, bool caseSensitive,
                                               const std::string& codeSet) {
  const VesmarinCollationModule& table = Table();
  auto collation = std::make_unique<ModuleCollation>(table);
  Text message;
  // The call is an argument of Check, so it has finished by the time Check reads `message`, which
  // it takes by reference.
  Check(table.open(locale.data(), locale.size(), caseSensitive ? 1 : 0, codeSet.data(),
                   codeSet.size(), collation->Handle(), PutText, &message),
        message);
  return collation;
}

}  // namespace vesmarin::cli
