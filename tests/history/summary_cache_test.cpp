// The cache of day summaries: used only for the bytes it was made from,
// never trusted when damaged, and kept out of the data folder.
#include "history/summary_cache.h"

#include <gtest/gtest.h>

#include <set>

#include "history/summary_builder.h"
#include "history_days.h"

namespace kaldo::testing {
namespace {

using std::chrono::seconds;

const LocalDate DAY = date(2026, 2, 10);

class SummaryCacheTest : public HistoryDays {
 protected:
  void SetUp() override {
    auto rows = rows_every(make_local(2026, 2, 10, 8), make_local(2026, 2, 10, 12), seconds(30));
    for (std::size_t i = 100; i < 200; ++i) rows[i].status[2] = ProbeStatus::alarm_low;
    write(rows);
  }
  // The summary made straight from the file's bytes as they are now.
  DaySummary direct() const {
    std::string bytes = read_bytes(data_file(DAY));
    bytes.append(8, '\0');
    return summarize_day_bytes(DAY, std::span<char>(bytes.data(), bytes.size() - 8));
  }
  std::set<std::filesystem::path> data_folder_files() const {
    std::set<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
      out.insert(e.path());
    return out;
  }

  TempDir settings_{"kaldo_settings_"};
  SummaryCache cache_{settings_.path() / "history_cache"};
};

TEST_F(SummaryCacheTest, AKeptSummaryIsFoundForTheSameBytes) {
  const auto before = data_folder_files();
  EXPECT_FALSE(cache_.find(data_file(DAY)));
  const SummaryCache::Made made = cache_.make(data_file(DAY), DAY);
  EXPECT_TRUE(made.stored);
  EXPECT_EQ(made.summary, direct());
  EXPECT_EQ(made.summary.rows, 4 * 120);
  EXPECT_EQ(made.summary.probes[2].excursions, 1);
  const auto found = cache_.find(data_file(DAY));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, made.summary);
  DaySummary without_buckets = made.summary;
  without_buckets.buckets.clear();
  EXPECT_EQ(cache_.find(data_file(DAY), false), without_buckets);
  // Nothing was added to the record's folder; the summary is in the settings'.
  EXPECT_EQ(data_folder_files(), before);
  EXPECT_TRUE(std::filesystem::exists(cache_.file_for(data_file(DAY))));
  EXPECT_EQ(cache_.file_for(data_file(DAY)).parent_path().parent_path(), cache_.folder());
}

// Every change to the file makes its kept summary unusable; get() then makes
// the summary of the file as it is.
TEST_F(SummaryCacheTest, AChangedFileIsSummarisedAgain) {
  const auto replace_keeping_time = [](const std::filesystem::path& file, const std::string& bytes,
                                       bool new_file) {
    const auto time = std::filesystem::last_write_time(file);
    if (new_file) {
      auto other = file;
      other += ".new";
      write_bytes(other, bytes);
      std::filesystem::rename(other, file);
    } else {
      std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << bytes;
      std::filesystem::resize_file(file, bytes.size());
    }
    std::filesystem::last_write_time(file, time);
  };
  const struct {
    const char* what;
    void (*change)(std::string&);
    bool new_file;
  } cases[] = {
      {"a byte of the last row, same size and time",
       [](std::string& b) { b[b.size() - 30] = b[b.size() - 30] == '1' ? '2' : '1'; }, false},
      {"a byte of the header", [](std::string& b) { b[5] = 'x'; }, false},
      {"cut short by a crash", [](std::string& b) { b.resize(b.size() - 17); }, false},
      {"another file of the same size and time in its place",
       [](std::string& b) { b[b.size() / 2] = b[b.size() / 2] == '1' ? '2' : '1'; }, true},
      {"grown by a row (today's)",
       [](std::string& b) { b += b.substr(b.rfind('\n', b.size() - 2) + 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_TRUE(cache_.make(data_file(DAY), DAY).stored);
    std::string bytes = read_bytes(data_file(DAY));
    c.change(bytes);
    replace_keeping_time(data_file(DAY), bytes, c.new_file);
    EXPECT_FALSE(cache_.find(data_file(DAY)));
    EXPECT_EQ(cache_.get(data_file(DAY), DAY), direct());
    EXPECT_TRUE(cache_.find(data_file(DAY)));  // kept again
    std::filesystem::remove(data_file(DAY));
  }
}

TEST_F(SummaryCacheTest, ADamagedOrForeignCacheFileIsNeverTrusted) {
  const SummaryCache::Made made = cache_.make(data_file(DAY), DAY);
  const auto key = key_of_file(data_file(DAY));
  ASSERT_TRUE(key);
  const std::string good = encode_summary(*key, made.summary);
  ASSERT_TRUE(decode_summary(good));
  EXPECT_EQ(decode_summary(good)->summary, made.summary);
  EXPECT_EQ(decode_summary(good)->key, *key);
  for (std::size_t cut = 0; cut < good.size(); cut += 11) {
    SCOPED_TRACE(cut);
    ASSERT_FALSE(decode_summary(std::string_view(good).substr(0, cut)));
  }
  for (std::size_t at = 0; at < good.size(); at += 7) {
    SCOPED_TRACE(at);
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    ASSERT_FALSE(decode_summary(bad));
  }
  std::string other_version = good;
  other_version[19] = '\x02';  // the version number after the magic text
  const std::string foreign[] = {"", "{\"language\": \"PL\"}", good + "x", other_version};
  for (const std::string& bytes : foreign) EXPECT_FALSE(decode_summary(bytes));

  // In place of the kept file, each is made again from the day file.
  for (const std::string& bytes : {std::string("garbage"), good.substr(0, good.size() / 2)}) {
    write_bytes(cache_.file_for(data_file(DAY)), bytes);
    EXPECT_FALSE(cache_.find(data_file(DAY)));
    EXPECT_EQ(cache_.get(data_file(DAY), DAY), direct());
    EXPECT_TRUE(cache_.find(data_file(DAY)));
  }
}

// Summaries that cannot be kept still serve; nothing fails.
TEST_F(SummaryCacheTest, AnUnwritableCacheStillGivesTheSummary) {
  write_bytes(settings_.path() / "history_cache", "a file where the folder should be");
  const SummaryCache::Made made = cache_.make(data_file(DAY), DAY);
  EXPECT_FALSE(made.stored);
  EXPECT_EQ(made.summary, direct());
  EXPECT_FALSE(cache_.find(data_file(DAY)));
}

TEST_F(SummaryCacheTest, AMissingOrUnreadableDayFileGivesAnEmptySummaryThatIsNotKept) {
  const LocalDate other = date(2026, 2, 11);
  const SummaryCache::Made missing = cache_.make(data_file(other), other);
  EXPECT_FALSE(missing.stored);
  EXPECT_FALSE(missing.summary.findings.readable);
  EXPECT_EQ(missing.summary.rows, 0);
  std::filesystem::create_directory(data_file(other));  // a folder by the day file's name
  EXPECT_FALSE(cache_.make(data_file(other), other).summary.findings.readable);
  EXPECT_FALSE(cache_.find(data_file(other)));
}

// The builder makes what is missing and finds what is kept, newest first.
TEST_F(SummaryCacheTest, TheBuilderMakesEveryMissingSummary) {
  std::vector<SummaryBuilder::Day> days;
  for (unsigned d = 1; d <= 9; ++d) {
    const LocalDate day = date(2026, 3, d);
    write(rows_every(make_local(2026, 3, d, 10), make_local(2026, 3, d, 11), seconds(60)));
    days.push_back({day, data_file(day)});
  }
  cache_.make(data_file(date(2026, 3, 4)), date(2026, 3, 4));
  {
    SummaryBuilder builder(cache_, days, 3);
    builder.wait();
    const SummaryBuilder::Progress p = builder.progress();
    EXPECT_EQ(p.total, 9);
    EXPECT_EQ(p.done, 9);
    EXPECT_EQ(p.made, 8);
    EXPECT_TRUE(p.finished());
    // Every day's summary handed over once, newest first where one thread
    // would take them.
    auto finished = builder.take_finished();
    ASSERT_EQ(finished.size(), 9u);
    std::set<unsigned> seen;
    for (const auto& [day, summary] : finished) {
      EXPECT_EQ(summary.day, day);
      EXPECT_EQ(summary.rows, 60);
      EXPECT_TRUE(summary.buckets.empty());
      seen.insert(static_cast<unsigned>(day.day()));
    }
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_TRUE(builder.take_finished().empty());
  }
  {
    SummaryBuilder one(cache_, days, 1);
    one.wait();
    const auto finished = one.take_finished();
    ASSERT_EQ(finished.size(), 9u);
    for (std::size_t i = 0; i < finished.size(); ++i)
      EXPECT_EQ(finished[i].first, date(2026, 3, 9 - static_cast<unsigned>(i)));
  }
  for (const auto& d : days) {
    const auto found = cache_.find(d.file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rows, 60);
  }
  // Ended early, it stops without waiting for the rest.
  SummaryBuilder stopped(SummaryCache(settings_.path() / "other"), days, 1);
}

}  // namespace
}  // namespace kaldo::testing
