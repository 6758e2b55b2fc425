// Writing an exported file (the history view's chart picture, its
// statistics) in one piece.
#pragma once

#include <filesystem>
#include <string_view>

namespace kaldo {

// Writes `bytes` to "<target>.part", syncs it and renames it over `target`
// (write_atomically), so the target is either left as it was or holds all of
// it. Throws FileError with the system's message and the target's path.
void write_export_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace kaldo
