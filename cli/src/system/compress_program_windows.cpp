// The compress program started by CreateProcessW, without a shell: found
// through PATH by SearchPathW (".exe" added to a name without an extension),
// given copies of its two handles and the tool's standard error, made
// inheritable for it alone, and in a job that ends it when the tool ends,
// however that happens.
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "system/compress_program.h"
#include "system/windows_text.h"

namespace vesmarin::cli {
namespace {

// The job that ends the tool's compress programs when the tool ends, however
// it ends: the system closes the tool's handle on it then, the only one, and
// a job closed so ends every process in it. The tool puts itself in the job,
// so that each program is in it from its start; where the tool may not be
// put in a job, each program is put in on its own, started suspended until
// then. No job where none can be made: the programs are then only ended by
// the tool itself.
struct ProgramJob {
  HANDLE job = nullptr;
  bool inherited = false;  // the tool is in it, and so its programs
};

const ProgramJob& Job() {
  static const ProgramJob job = [] {
    ProgramJob made{::CreateJobObjectW(nullptr, nullptr), false};
    if (made.job == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made.job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
      ::CloseHandle(made.job);
      return ProgramJob{};
    }
    made.inherited = ::AssignProcessToJobObject(made.job, ::GetCurrentProcess());
    return made;
  }();
  return job;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool EndsWith(const std::wstring& text, const wchar_t* end) {
  const std::size_t size = std::wcslen(end);
  return text.size() >= size &&
         ::CompareStringOrdinal(text.c_str() + text.size() - size, static_cast<int>(size), end,
                                static_cast<int>(size), TRUE) == CSTR_EQUAL;
}

// The program's file: a name with a folder in it as it stands (or with
// ".exe"), a bare name looked for in the folders of PATH only, as posix_spawnp
// looks. 0, or the errno value of the reason.
int FindProgram(const std::wstring& name, std::wstring& path) {
  if (name.empty()) return ENOENT;
  if (name.find_first_of(L"/\\:") != std::wstring::npos) {
    for (const std::wstring& candidate : {name, name + L".exe"}) {
      if (IsFile(candidate)) {
        path = candidate;
        break;
      }
    }
  } else {
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return ENOENT;
    std::wstring folders(size, L'\0');
    folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), size));
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::SearchPathW(folders.c_str(), name.c_str(), L".exe",
                                         static_cast<DWORD>(found.size()), found.data(), nullptr);
      if (length == 0) return ENOENT;
      if (length < found.size()) {
        found.resize(length);
        break;
      }
      found.resize(length);
    }
    if (IsFile(found)) path = found;
  }
  if (path.empty()) return ENOENT;
  // CreateProcessW would start a batch file through cmd.exe: no shell.
  if (EndsWith(path, L".bat") || EndsWith(path, L".cmd")) return ENOEXEC;
  return 0;
}

// An inheritable copy of `handle`, for the child; null on failure.
HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// The copies handed to one child, closed once it has started.
class Inherited {
 public:
  Inherited() = default;
  ~Inherited() {
    for (std::size_t k = 0; k < count_; ++k) ::CloseHandle(handles_[k]);
  }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;

  HANDLE Add(HANDLE handle) {
    HANDLE copy = InheritableCopy(handle);
    if (copy != nullptr) handles_[count_++] = copy;
    return copy;
  }
  HANDLE* Data() noexcept { return handles_; }
  std::size_t Size() const noexcept { return count_; }

 private:
  HANDLE handles_[3] = {};
  std::size_t count_ = 0;
};

}  // namespace

long CompressProcess::Spawn(const std::vector<std::string>& words, int in, int out, int& error) {
  const std::wstring name = system::Widen(words[0]);
  std::wstring path;
  if ((error = FindProgram(name, path)) != 0) return -1;
  // The program's name as given, in quotes (a path holds none), then the
  // arguments, which need none.
  std::wstring line = L'"' + name + L'"';
  for (std::size_t k = 1; k < words.size(); ++k) line += L' ' + system::Widen(words[k]);

  // These copies are the only handles the child inherits; the tool starts
  // one program at a time (StartRegistered holds the registry's lock), so
  // that no other child inherits them even where the handle list is ignored.
  Inherited inherited;
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = inherited.Add(reinterpret_cast<HANDLE>(::_get_osfhandle(in)));
  info.StartupInfo.hStdOutput = inherited.Add(reinterpret_cast<HANDLE>(::_get_osfhandle(out)));
  info.StartupInfo.hStdError = inherited.Add(::GetStdHandle(STD_ERROR_HANDLE));
  if (info.StartupInfo.hStdInput == nullptr || info.StartupInfo.hStdOutput == nullptr) {
    error = system::ErrnoOf(::GetLastError());
    return -1;
  }
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    error = system::ErrnoOf(::GetLastError());
    return -1;
  }
  info.lpAttributeList = list;
  PROCESS_INFORMATION process{};
  // Started suspended where it is to be put in the job, so that it runs only
  // once it is in.
  const ProgramJob& job = Job();
  const bool suspended = job.job != nullptr && !job.inherited;
  const bool started =
      ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.Data(),
                                  inherited.Size() * sizeof(HANDLE), nullptr, nullptr) &&
      ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                       (suspended ? CREATE_SUSPENDED : 0) | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &info.StartupInfo, &process);
  const DWORD reason = ::GetLastError();
  ::DeleteProcThreadAttributeList(list);
  if (!started) {
    error = system::ErrnoOf(reason);
    return -1;
  }
  if (suspended) {
    ::AssignProcessToJobObject(job.job, process.hProcess);
    ::ResumeThread(process.hThread);
  }
  ::CloseHandle(process.hThread);
  process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  return static_cast<long>(process.dwProcessId);
}

std::string CompressProcess::Wait() {
  const auto process = reinterpret_cast<HANDLE>(process_);
  DWORD code = 0;
  const bool waited = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                      ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  process_ = -1;
  if (!waited) return "exit status -1";
  if (code == 0) return {};
  // A program ended by an exception exits with its status, shown in hex.
  if (code >= 0xC0000000) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%08lX", static_cast<unsigned long>(code));
    return std::string("exit status ") + status;
  }
  return "exit status " + std::to_string(code);
}

void CompressProcess::End() noexcept {
  const auto process = reinterpret_cast<HANDLE>(process_);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  process_ = -1;
}

}  // namespace vesmarin::cli
