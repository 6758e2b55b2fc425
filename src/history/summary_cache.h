// Day summaries kept on disk in the settings folder (never beside the day
// files, which are the record), one file per day file. A summary is used only
// for the exact bytes it was made from: the day file's path, which file it is
// (a file put in its place is another), its size and modification time and a
// hash of its first and last HASH_SPAN bytes must all match. A cache file that is damaged, cut
// short, of another version or for another file is ignored and made again, never trusted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "history/day_summary.h"

namespace kaldo {

// What a summary was made from.
struct DayFileKey {
  std::string path;  // the day file's absolute path, UTF-8
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the file system's modification time, in its own ticks
  std::uint64_t volume = 0;   // file_ops::FileId: 0 where the system can't tell
  std::uint64_t index = 0;
  std::uint64_t head_hash = 0;
  std::uint64_t tail_hash = 0;

  static constexpr std::size_t HASH_SPAN = 4096;
  friend bool operator==(const DayFileKey&, const DayFileKey&) = default;
};

// 64-bit FNV-1a.
std::uint64_t fnv1a(std::span<const char> bytes, std::uint64_t seed = 14695981039346656037ull);

// The key of a file's bytes as read, with the time and identity the file had.
DayFileKey key_of_bytes(const std::filesystem::path& path, std::span<const char> bytes,
                        std::int64_t modified, std::uint64_t volume = 0, std::uint64_t index = 0);
// The key of the file on disk now (its head and tail read); absent when it
// cannot be read.
std::optional<DayFileKey> key_of_file(const std::filesystem::path& path);
// The file system's modification time of `path`, or absent.
std::optional<std::int64_t> modified_ticks(const std::filesystem::path& path);

// A summary and its key as the cache file's bytes, and back; absent for
// anything that is not a whole, sound cache file of this version.
std::string encode_summary(const DayFileKey& key, const DaySummary& summary);
struct CachedSummary {
  DayFileKey key;
  DaySummary summary;
};
// Without `buckets`, the buckets are neither checked nor read (the figures
// and the calendar need none).
std::optional<CachedSummary> decode_summary(std::string_view bytes, bool buckets = true);

class SummaryCache {
 public:
  // Summaries live under `folder` (the settings folder's "history_cache").
  explicit SummaryCache(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // Where the summary of the day file at `day_file` is kept.
  std::filesystem::path file_for(const std::filesystem::path& day_file) const;

  // The kept summary of `day_file` when it was made from the file's bytes as
  // they are now; absent otherwise.
  std::optional<DaySummary> find(const std::filesystem::path& day_file, bool buckets = true) const;

  struct Made {
    DaySummary summary;
    bool stored = false;  // false when the file changed while read or the cache can't be written
  };
  // Reads `day_file` for `day` whole, summarises it and keeps the summary.
  // Never fails: a file that cannot be read gives a summary whose findings
  // say so (not kept).
  Made make(const std::filesystem::path& day_file, LocalDate day) const;

  // find(), else make(); without `buckets`, the summary has none.
  DaySummary get(const std::filesystem::path& day_file, LocalDate day, bool buckets = true) const;

 private:
  std::filesystem::path folder_;
};

// The summary of a day file's bytes (read whole) for `day`: rows of another
// date are left out and counted among the findings.
DaySummary summarize_day_bytes(LocalDate day, std::span<char> bytes);

// The most rows a day file gives a summary: a day at the shortest interval
// with room to spare.
inline constexpr int SUMMARY_MAX_ROWS = 200000;

}  // namespace kaldo
