#include "common/same_path.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kaldo {

std::filesystem::path comparable_path(const std::filesystem::path& path) {
  std::error_code ec;
  // Absolute first: a relative path none of which exists stays relative.
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) resolved = absolute;
  // Also turns "/" into "\\" on Windows.
  resolved = resolved.lexically_normal();
  // "C:/data/" and "C:/data" are one folder; a root keeps its separator.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path ca = comparable_path(a);
  const std::filesystem::path cb = comparable_path(b);
#ifdef _WIN32
  const std::wstring& wa = ca.native();
  const std::wstring& wb = cb.native();
  if (::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                             static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL)
    return true;
#else
  if (ca == cb) return true;
#endif
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace kaldo
