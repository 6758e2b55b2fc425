// Files for the benchmarks that read day files back: a scratch folder on
// tmpfs when there is one (every row written is synced), and the floor they
// are measured against, a bare read of the same bytes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kaldo::bench {

// An empty folder of this process's own, named after the benchmark.
inline std::filesystem::path scratch_folder(const std::string& name) {
  const std::filesystem::path shm = "/dev/shm";
  const auto base =
      std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
#ifdef __linux__
  const auto dir = base / ("kaldo_bench_" + name + "_" + std::to_string(getpid()));
#else
  const auto dir = base / ("kaldo_bench_" + name);
#endif
  std::filesystem::remove_all(dir);
  return dir;
}

// Opens the file and reads its bytes into `buffer`, nothing else; the number
// of bytes read.
inline std::size_t bare_read(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::size_t got = 0;
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (ssize_t n = 1; fd >= 0 && n > 0 && got < buffer.size(); got += static_cast<std::size_t>(n))
    n = std::max<ssize_t>(::read(fd, buffer.data() + got, buffer.size() - got), 0);
  if (fd >= 0) ::close(fd);
#else
  if (std::FILE* f = std::fopen(path.string().c_str(), "rb")) {
    got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
  }
#endif
  return got;
}

}  // namespace kaldo::bench
