#include "history/export_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/file_error.h"
#include "storage/file_ops.h"

namespace kaldo {

void write_export_file(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path part = target;
  part += ".part";
  std::FILE* fp = file_ops::open(part, "wb");
  if (fp == nullptr) throw FileError::from_errno(target);
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size() && std::fflush(fp) == 0;
  const int write_error = errno;
  // A system that offers no commit still has the bytes.
  (void)file_ops::commit(fp);
  errno = 0;
  const bool closed = std::fclose(fp) == 0;
  const int error = !written ? write_error : errno;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(part, ec);
    throw FileError(std::error_code(error != 0 ? error : EIO, std::generic_category()), target);
  }
  std::filesystem::rename(part, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    throw FileError(ec, target);
  }
}

}  // namespace kaldo
