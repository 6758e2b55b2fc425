// What the day files hold beyond a position: the rows and alarm-file events
// still to be published, in the order they were written, read with the day
// files' own readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "history/alarm_rows.h"
#include "model/sample.h"
#include "mqtt/forward_position.h"

namespace kaldo::mqtt {

struct Outgoing {
  enum class Kind { reading, event };
  Kind kind = Kind::reading;
  Sample row;      // with reading
  AlarmRow event;  // with event
  // The position once the broker has acknowledged this one.
  ForwardPosition after;
};

// Everything in the data folder's day files after `from`, day by day from
// from.day on (days without files are skipped); within a day, data rows and
// alarm rows by their time, a data row before the events of its second (the
// session writes them in that order). A file's last row is left for the next
// reading when the file changed while it was read or does not end with a
// line end: a row being appended is never taken half-written. Never fails:
// unreadable files give nothing. `prefix` is the day files' ("KALDO8").
std::vector<Outgoing> read_backlog(const std::filesystem::path& folder, const std::string& prefix,
                                   const ForwardPosition& from);

// read_backlog for a publisher that asks again and again: it remembers where
// each data file's complete rows ended, and when asked from the row count it
// read last time, reads only the bytes appended since (so a row's cost does
// not grow with the day). A file that shrank, whose header or last row read
// differs (replaced), or a position it did not read up to is read whole.
class BacklogReader {
 public:
  std::vector<Outgoing> read(const std::filesystem::path& folder, const std::string& prefix,
                             const ForwardPosition& from);

  // Where a data file's complete rows ended when it was last read.
  struct Mark {
    std::string header;     // the bytes up to and with the header's line end
    std::uintmax_t offset;  // just past the last complete row's line end
    std::string last_line;  // the bytes just before offset, to see a replaced file
    int rows;               // samples read before offset
  };

 private:
  std::map<std::filesystem::path, Mark> marks_;
};

// The position at the end of the newest day's files in the folder (or `today`
// with nothing): where a publisher starts that has no position of its own,
// so that a first connection does not send old days.
ForwardPosition end_of_files(const std::filesystem::path& folder, const std::string& prefix,
                             LocalDate today, std::string target);

}  // namespace kaldo::mqtt
