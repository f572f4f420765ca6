// The tool started by CreateProcessW: arguments and environment in UTF-16,
// the command line quoted as the C runtime splits it, and the standard
// streams on anonymous pipes of which only the child's ends are inherited.
// Standard input is fed and standard error read on threads of their own
// while this thread reads standard output, so that no pipe fills up while
// another is waited on.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tool_process.h"

namespace vesmarin::cli::testing {
namespace {

// `utf8` in UTF-16. A Windows command line and environment hold UTF-16 only,
// so bytes that are not UTF-8 cannot be passed and are refused.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) throw std::length_error("argument too long for Windows");
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) {
    throw std::invalid_argument("not UTF-8, which Windows cannot pass to a program: " +
                                std::string(utf8));
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

[[noreturn]] void ThrowLastError(const std::string& what) {
  throw std::runtime_error(what + " failed, error " + std::to_string(GetLastError()));
}

// Appends `argument` so that the C runtime (and CommandLineToArgvW) gives it
// back as it stands: in quotes when it is empty or holds white space or a
// quote, where a quote is escaped with a backslash and the backslashes before
// a quote, the closing one included, are doubled. Backslashes elsewhere stand
// for themselves.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// The program's own name is read up to the closing quote, with no escapes;
// a path never holds a quote.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
  std::wstring line = L'"' + program + L'"';
  for (const std::string& argument : arguments) AppendArgument(line, Wide(argument));
  return line;
}

std::wstring_view NameOf(std::wstring_view entry) {
  // Names of the current directory of each drive ("=C:") begin with "=".
  return entry.substr(0, entry.find(L'=', 1));
}

bool SameName(std::wstring_view first, std::wstring_view second) {
  return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

// Variables of this process that the child gets unless `environment` sets
// them: a Windows program needs SystemRoot (and finds its DLLs by windir and
// PATH) to start, and Wine's own settings keep it in the same prefix.
bool Inherited(std::wstring_view name) {
  for (const wchar_t* kept : {L"SystemRoot", L"SystemDrive", L"windir", L"PATH"}) {
    if (SameName(name, kept)) return true;
  }
  return name.size() >= 4 && SameName(name.substr(0, 4), L"WINE");
}

// The environment block: "NAME=value" strings sorted by name as Windows keeps
// them (ordinal, letter case ignored), each ending with NUL, and one more NUL.
std::wstring EnvironmentBlock(const std::vector<std::string>& environment) {
  std::vector<std::wstring> entries;
  for (const std::string& entry : environment) entries.push_back(Wide(entry));
  const auto given = [&](std::wstring_view name) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::wstring& entry) { return SameName(NameOf(entry), name); });
  };
  wchar_t* const own = GetEnvironmentStringsW();
  if (own == nullptr) ThrowLastError("GetEnvironmentStringsW");
  std::vector<std::wstring> inherited;
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view name = NameOf(entry);
    if (Inherited(name) && !given(name)) inherited.emplace_back(entry);
  }
  FreeEnvironmentStringsW(own);
  entries.insert(entries.end(), inherited.begin(), inherited.end());
  std::stable_sort(
      entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view first = NameOf(a);
        const std::wstring_view second = NameOf(b);
        return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                                    static_cast<int>(second.size()), TRUE) == CSTR_LESS_THAN;
      });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return handle_; }
  HANDLE* Out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An anonymous pipe whose ends are not inherited; Inherit() makes the
// child's end so.
struct Pipe {
  Handle read;
  Handle write;
  Pipe() {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!CreatePipe(read.Out(), write.Out(), &attributes, 0)) ThrowLastError("CreatePipe");
  }
};

void Inherit(const Handle& handle) {
  if (!SetHandleInformation(handle.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    ThrowLastError("SetHandleInformation");
  }
}

// Starts `program` with its standard streams on `in`, `out` and `err`, which
// are the only handles it inherits.
Handle Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, const Handle& in, const Handle& out,
             const Handle& err) {
  const std::wstring path = Wide(program);
  std::wstring line = CommandLine(path, arguments);
  std::wstring block = EnvironmentBlock(environment);
  for (const Handle* handle : {&in, &out, &err}) Inherit(*handle);

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    ThrowLastError("InitializeProcThreadAttributeList");
  }
  HANDLE inherited[] = {in.Get(), out.Get(), err.Get()};
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                inherited, sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = in.Get();
  info.StartupInfo.hStdOutput = out.Get();
  info.StartupInfo.hStdError = err.Get();
  info.lpAttributeList = list;
  PROCESS_INFORMATION process{};
  const bool started =
      listed && CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                               block.data(), nullptr, &info.StartupInfo, &process);
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!started) {
    throw std::runtime_error("cannot start " + program + ", error " + std::to_string(error));
  }
  CloseHandle(process.hThread);
  return Handle(process.hProcess);
}

// Writes `input` to `to`; true also when the reader went away first.
bool WriteAll(HANDLE to, std::string_view input) {
  while (!input.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(to, input.data(), chunk, &written, nullptr)) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
    }
    input.remove_prefix(written);
  }
  return true;
}

// Reads from `from` into `into` until the writer's end closes or `into`
// holds `keep` bytes; false when a read fails otherwise.
bool ReadAll(HANDLE from, std::string& into, std::size_t keep) {
  char buffer[65536];
  while (into.size() < keep) {
    const DWORD room = static_cast<DWORD>(std::min(sizeof buffer, keep - into.size()));
    DWORD got = 0;
    if (!ReadFile(from, buffer, room, &got, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
    into.append(buffer, got);
  }
  return true;
}

}  // namespace

ToolRun RunToolWith(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& input, const std::vector<std::string>& environment,
                    std::size_t keep) {
  Pipe in, out, err;
  const Handle process = Start(program, arguments, environment, in.read, out.write, err.write);
  in.read.Close();
  out.write.Close();
  err.write.Close();

  ToolRun run;
  bool wrote = false;
  bool readErr = false;
  std::thread writer([&] {
    wrote = WriteAll(in.write.Get(), input);
    in.write.Close();
  });
  std::thread errReader([&] { readErr = ReadAll(err.read.Get(), run.err, std::string::npos); });
  const bool readOut = ReadAll(out.read.Get(), run.out, keep);
  out.read.Close();
  writer.join();
  errReader.join();

  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    ThrowLastError("WaitForSingleObject");
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) ThrowLastError("GetExitCodeProcess");
  if (!wrote || !readOut || !readErr) throw std::runtime_error("a pipe to the tool failed");
  // A process ended by an exception it did not handle exits with its
  // NTSTATUS, an error code (0xC0000000 and above).
  run.exitCode = code >= 0xC0000000 ? -1 : static_cast<int>(code);
  return run;
}

}  // namespace vesmarin::cli::testing
