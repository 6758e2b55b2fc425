// Whether two paths name the same place, as the file system sees it.
#pragma once

#include <filesystem>

namespace kaldo {

// Absolute, with ".", ".." and links resolved as far as the path exists, and
// without a trailing separator. Never throws: a path that cannot be resolved
// is only made absolute and tidied.
std::filesystem::path comparable_path(const std::filesystem::path& path);

// True when both paths resolve to the same place (letters compared without
// case on Windows, whose file names ignore it), or when both exist and are
// one file (hard links). Never throws.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kaldo
