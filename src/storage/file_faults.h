// A test seam of the storage's file operations: faults they report as if the
// system had, and the file systems folders are on. Not for the program's own
// use; both hooks are empty there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kaldo::file_ops {

enum class Operation { write, commit, truncate };

struct Fault {
  int error = 0;            // the errno value the operation fails with
  std::size_t written = 0;  // for a write: the bytes that still reach the file first
};

// Asked before each write (with its size), commit and truncate; a fault makes
// that operation fail instead.
extern std::function<std::optional<Fault>(Operation, std::size_t size)> fault_hook;

// Given what the system says of a path's file system (nothing: no such path),
// says what device_of answers instead.
extern std::function<std::optional<std::uint64_t>(const std::filesystem::path&,
                                                  std::optional<std::uint64_t> found)>
    device_hook;

}  // namespace kaldo::file_ops
