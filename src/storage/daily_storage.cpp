#include "storage/daily_storage.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file_error.h"
#include "common/utf8_text.h"
#include "model/temperature_text.h"
#include "storage/day_columns.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

// A missing file and an empty one both get the mark and the header.
bool is_new(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec || size == 0;
}

std::FILE* open_for_append(const std::filesystem::path& path) {
  std::FILE* fp = file_ops::open(path, "ab");
  if (fp == nullptr) throw FileError::from_errno(path);
  return fp;
}

}  // namespace

DailyStorage::DailyStorage(std::filesystem::path data_dir, std::string prefix)
    : data_dir(std::move(data_dir)), prefix(std::move(prefix)) {}

DailyStorage::~DailyStorage() { close(); }

bool DailyStorage::ensure_date(LocalTime now) { return ensure(now, DayFile::data); }

bool DailyStorage::still_there(DayFile which) const {
  const auto& id = which == DayFile::data ? data_id_ : alarm_id_;
  const auto& path = which == DayFile::data ? current_data_path : current_alarm_path;
  // A file that can't be told apart is written on: it is still the open one.
  if (!id || !path) return true;
  return file_ops::still_there(*id, *path) != file_ops::StillThere::no;
}

bool DailyStorage::ensure(LocalTime when, DayFile checked) {
  const LocalDate date = local_date(when);
  bool gone = false;
  if (current_date == date && data_fp_ != nullptr) {
    if (still_there(checked)) return false;
    gone = true;
  }
  close();

  // A folder that went with its drive is not made again where the drive was.
  if (drive_ && drive_->folder == data_dir && !drive_there(*drive_))
    throw FileError(std::make_error_code(std::errc::no_such_device), data_dir);
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) throw FileError(ec, data_dir);
  if (before_open) before_open(data_dir);

  const auto [data_path, alarm_path] = paths_for(date);
  const bool data_new = is_new(data_path);
  const bool alarm_new = is_new(alarm_path);
  try {
    data_fp_ = open_for_append(data_path);
    data_writer_.emplace(data_fp_, data_path);
    data_id_ = file_ops::file_id(data_fp_);
    alarm_fp_ = open_for_append(alarm_path);
    alarm_writer_.emplace(alarm_fp_, alarm_path);
    alarm_id_ = file_ops::file_id(alarm_fp_);
    if (data_new) {
      data_writer_->write_row(data_file_columns(), UTF8_BOM);
    }
    if (alarm_new) {
      alarm_writer_->write_row(alarm_file_columns(), UTF8_BOM);
    }
  } catch (...) {
    // current_date stays absent, so the next call starts over.
    close();
    throw;
  }
  if (!drive_ || drive_->folder != data_dir) drive_ = find_drive(data_dir);
  if (alarm_new || current_alarm_path != alarm_path) new_alarm_file = true;
  current_date = date;
  current_data_path = data_path;
  current_alarm_path = alarm_path;
  if (gone) reopened = true;
  return true;
}

bool DailyStorage::write_sample(const Sample& sample) {
  const bool rolled = ensure_date(sample.timestamp);
  std::vector<std::string> fields;
  fields.reserve(4 + 4 * MAX_PROBES);
  fields.push_back(format_date(local_date(sample.timestamp)));
  fields.push_back(format_time(sample.timestamp));
  fields.emplace_back(sample.model());
  fields.emplace_back(sample.port());
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    fields.push_back(temperature_file_text(sample.temperature_at(i)));
    fields.push_back(sample.present_at(i) ? "1" : "0");
    fields.push_back(sample.valid_at(i) ? "1" : "0");
    fields.emplace_back(sample.status_text(i));
  }
  data_writer_->write_row(fields);
  return rolled;
}

void DailyStorage::write_alarm_event(LocalTime when, int probe_index, std::string kind,
                                     std::optional<double> temperature,
                                     std::optional<double> threshold, std::string description) {
  ensure(when, DayFile::alarms);
  const std::vector<std::string> fields{format_date(local_date(when)),
                                        format_time(when),
                                        probe_index >= 0 ? probe_label(probe_index) : "",
                                        std::move(kind),
                                        temperature_file_text(temperature),
                                        temperature_file_text(threshold),
                                        std::move(description)};
  alarm_writer_->write_row(fields);
}

void DailyStorage::copy_current_data(const std::filesystem::path& destination) {
  // Every row is on the disk already: the copy reads what the system has.
  std::error_code ec;
  if (!current_data_path || !std::filesystem::exists(*current_data_path, ec)) {
    throw FileError(std::make_error_code(std::errc::no_such_file_or_directory),
                    std::string("Brak bieżącego pliku dziennego"));
  }
  std::filesystem::copy_file(*current_data_path, destination,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw FileError(ec, destination);
  file_ops::copy_times_and_mode(*current_data_path, destination);
}

void DailyStorage::close() noexcept {
  const auto close_one = [](std::FILE*& fp, std::optional<CsvRowWriter>& writer) {
    if (fp == nullptr) return;
    writer.reset();
    std::fclose(fp);
    fp = nullptr;
  };
  close_one(data_fp_, data_writer_);
  close_one(alarm_fp_, alarm_writer_);
  data_id_.reset();
  alarm_id_.reset();
  current_date.reset();
}

std::filesystem::path DailyStorage::day_file_name(std::string_view prefix, LocalDate date,
                                                  DayFile which) {
  std::string name(prefix);
  name += which == DayFile::alarms ? "_ALARMY_" : which == DayFile::audit ? "_AUDYT_" : "_";
  name += format_date(date);
  name += ".csv";
  return path_from_utf8(name);
}

std::optional<LocalDate> DailyStorage::date_of_day_file(std::string_view prefix,
                                                        const std::filesystem::path& name,
                                                        DayFile which) {
  // The date is the ten characters before ".csv"; the name must then be the
  // very one day_file_name gives for it, so there is no second naming rule.
  const std::string text = path_to_utf8(name);
  constexpr std::string_view SUFFIX = ".csv";
  constexpr std::size_t DATE_CHARS = 10;  // "YYYY-MM-DD"
  if (text.size() < DATE_CHARS + SUFFIX.size() || !text.ends_with(SUFFIX)) return std::nullopt;
  const std::size_t at = text.size() - SUFFIX.size() - DATE_CHARS;
  unsigned y = 0, m = 0, d = 0;
  const auto number = [&](std::size_t from, std::size_t count, unsigned& out) {
    for (std::size_t i = at + from; i < at + from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
  };
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
  const LocalDate date{std::chrono::year{static_cast<int>(y)}, std::chrono::month{m},
                       std::chrono::day{d}};
  if (!date.ok() || day_file_name(prefix, date, which) != name) return std::nullopt;
  return date;
}

bool DailyStorage::is_day_file_name(std::string_view prefix, const std::filesystem::path& name) {
  const std::string text = path_to_utf8(name);
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  const auto same_letters = [&](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
  };
  // '#' in `pattern` stands for a digit.
  const auto matches = [&](std::string_view rest, std::string_view pattern) {
    return rest.size() == pattern.size() &&
           std::equal(rest.begin(), rest.end(), pattern.begin(), [&](char c, char p) {
             return p == '#' ? c >= '0' && c <= '9' : upper(c) == upper(p);
           });
  };
  if (text.size() < prefix.size() ||
      !same_letters(std::string_view(text).substr(0, prefix.size()), prefix))
    return false;
  const std::string_view rest = std::string_view(text).substr(prefix.size());
  return matches(rest, "_####-##-##.csv") || matches(rest, "_ALARMY_####-##-##.csv") ||
         matches(rest, "_AUDYT_####-##-##.csv");
}

std::filesystem::path DailyStorage::day_file_path(LocalDate date, DayFile which) const {
  return data_dir / day_file_name(prefix, date, which);
}

std::pair<std::filesystem::path, std::filesystem::path> DailyStorage::paths_for(
    LocalDate date) const {
  return {day_file_path(date, DayFile::data), day_file_path(date, DayFile::alarms)};
}

}  // namespace kaldo
