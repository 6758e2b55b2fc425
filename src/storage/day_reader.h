// Reading a day's data file back into samples.
#pragma once

#include <filesystem>
#include <vector>

#include "storage/sample.h"

namespace kaldo {

// The samples of the data file at `path`, in file order, from at most the
// first `max_rows` rows after the header (empty lines don't count; rows
// without a readable date and time count but give no sample, and so do a row
// that is not UTF-8 and, under this program's own header, a row that a crash
// cut short). Columns are found by their header names. Never fails: a missing
// file, a read error or a field longer than 131,072 characters give an empty
// list. Timestamps have whole seconds.
std::vector<Sample> load_day_samples(const std::filesystem::path& path, int max_rows = 50000);

}  // namespace kaldo
