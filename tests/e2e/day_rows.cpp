// e2e_day_rows <file>: how many samples the day file reader gets from a data
// file, so the end-to-end scripts check files the way the program reads them.
#include <iostream>

#include "common/file_error.h"
#include "storage/day_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: e2e_day_rows <data file>\n";
    return 2;
  }
  std::cout << kaldo::load_day_samples(kaldo::path_from_utf8(argv[1])).size() << '\n';
  return 0;
}
