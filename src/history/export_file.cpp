#include "history/export_file.h"

#include "common/atomic_file.h"
#include "common/file_error.h"

namespace kaldo {

void write_export_file(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path part = target;
  part += ".part";
  try {
    write_atomically(target, part, bytes);
  } catch (const FileError& e) {
    // The user chose the target; the temporary file's name means nothing to them.
    throw FileError(e.code(), target);
  }
}

}  // namespace kaldo
