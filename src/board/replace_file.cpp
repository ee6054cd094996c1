#include "board/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<unsigned> replacement_count{0};

}  // namespace

bool open_replacement(ReplacementFile& r, const char* name) {
  r = ReplacementFile{};
  r.name = name;
  // The pid and a count make the name unique; O_EXCL refuses an existing
  // file or link of that name, so a clash only costs another try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(r.temp_name, sizeof r.temp_name, "%.24s.%ld.%u.new", name, static_cast<long>(getpid()),
                  replacement_count.fetch_add(1));
    const int fd = open(r.temp_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    r.file = fdopen(fd, "w");
    if (r.file == nullptr) {
      close(fd);
      unlink(r.temp_name);
      return false;
    }
    return true;
  }
  return false;
}

bool finish_replacement(ReplacementFile& r, bool write_ok) {
  if (r.file == nullptr) return false;
  write_ok = !std::ferror(r.file) && write_ok;
  write_ok = std::fclose(r.file) == 0 && write_ok;
  r.file = nullptr;
  if (write_ok && std::rename(r.temp_name, r.name) == 0) return true;
  unlink(r.temp_name);
  return false;
}
