// A compress program for the tests, built for the system under test: it
// "compresses" standard input to standard output as a mark and the bytes
// XORed with 0x5A, and with -d gives the bytes back, failing (exit 9) on
// input without the mark, so that a run read back without -d, or written
// without the program, shows. VESMARIN_TEST_ZIP makes it misbehave:
//   fail-compress     reads all it is given, writes nothing, exits 3
//   fail-decompress   with -d exits 4 at once
//   short-decompress  with -d gives 10 bytes, then exits 5
//   hang-decompress=PATH  with -d writes its process id to the file PATH and
//                         waits while PATH is there, at most a minute, so that
//                         it never outlives the test that started it
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr char kMark[] = "VXZ1";
constexpr std::size_t kMarkSize = sizeof kMark - 1;
constexpr unsigned char kKey = 0x5A;

int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(::GetCurrentProcessId());
#else
  return static_cast<int>(::getpid());
#endif
}

void SleepTenthOfASecond() {
#ifdef _WIN32
  ::Sleep(100);
#else
  ::usleep(100000);
#endif
}

// Writes the process id to `path` whole: to a file beside it, then renamed.
void WriteMarker(const std::string& path) {
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "%d\n", ProcessId());
  if (std::fclose(file) == 0) std::rename(partial.c_str(), path.c_str());
}

bool Exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

bool WriteAll(const char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, stdout) == size;
}

// Copies standard input to standard output XORed, up to `limit` bytes.
int Copy(std::size_t limit) {
  char buffer[65536];
  std::size_t copied = 0;
  while (copied < limit) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
    if (got == 0) break;
    const std::size_t size = std::min(got, limit - copied);
    for (std::size_t k = 0; k < size; ++k) buffer[k] = static_cast<char>(buffer[k] ^ kKey);
    if (!WriteAll(buffer, size)) return 1;
    copied += size;
  }
  return std::ferror(stdin) || std::fflush(stdout) != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
#endif
  const bool decompress = argc == 2 && std::strcmp(argv[1], "-d") == 0;
  if (argc > 2 || (argc == 2 && !decompress)) return 2;
  const char* variable = std::getenv("VESMARIN_TEST_ZIP");
  const std::string mode = variable != nullptr ? variable : "";

  if (!decompress) {
    if (mode == "fail-compress") {
      char buffer[65536];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
      return 3;
    }
    if (!WriteAll(kMark, kMarkSize)) return 1;
    return Copy(std::size_t(-1));
  }
  if (mode == "fail-decompress") return 4;
  if (mode.starts_with("hang-decompress=")) {
    const std::string marker = mode.substr(mode.find('=') + 1);
    WriteMarker(marker);
    for (int k = 0; k < 600 && Exists(marker); ++k) SleepTenthOfASecond();
    return 6;
  }
  char mark[kMarkSize];
  if (std::fread(mark, 1, kMarkSize, stdin) != kMarkSize ||
      std::memcmp(mark, kMark, kMarkSize) != 0) {
    return 9;
  }
  if (mode == "short-decompress") {
    Copy(10);
    return 5;
  }
  return Copy(std::size_t(-1));
}
