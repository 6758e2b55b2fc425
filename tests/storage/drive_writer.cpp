// storage_drive_writer <folder>: one DailyStorage writing data rows into
// <folder>, driven one command a line from stdin, so that a script can pull
// the drive away between two rows:
//   write <n>   the row of 2026-09-01 03:00:00 + n × 5 s; answers "ok" or
//               "error <message>"
//   quit
#include <chrono>
#include <iostream>
#include <string>

#include "common/file_error.h"
#include "storage/daily_storage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: storage_drive_writer <data folder>\n";
    return 2;
  }
  kaldo::DailyStorage storage(kaldo::path_from_utf8(argv[1]));
  std::string command;
  int n = 0;
  while (std::cin >> command) {
    if (command == "quit") break;
    if (command != "write" || !(std::cin >> n)) {
      std::cout << "error unknown command" << std::endl;
      continue;
    }
    kaldo::Sample s;
    s.timestamp = kaldo::make_local(2026, 9, 1, 3, 0, 0) + std::chrono::seconds(5 * n);
    s.origin = kaldo::make_origin("KALDO8", "/dev/ttyUSB0");
    s.readings.set(0, 4.0 + 0.01 * n, true, true);
    s.status[0] = kaldo::ProbeStatus::ok;
    try {
      storage.write_sample(s);
      std::cout << "ok" << std::endl;
    } catch (const std::exception& e) {
      std::cout << "error " << e.what() << std::endl;
    }
  }
  return 0;
}
