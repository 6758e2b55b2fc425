// e2e_row_check ANSWER_LOG DATA_FILE...: each poll kaldo8_sim answered (its
// --answer-log) against its own row in the logger's data files, in date
// order. Prints the figures and the first problems; exit code 0 when every
// answered poll has its row and no row is doubled, torn or unexplained.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "row_check.h"

namespace {

std::string whole_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "e2e_row_check: cannot read " << path << '\n';
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: e2e_row_check ANSWER_LOG [DATA_FILE...]\n";
    return 2;
  }
  std::vector<kaldo::e2e::DayText> days;
  for (int i = 2; i < argc; ++i) days.push_back({argv[i], whole_file(argv[i])});
  const auto check = kaldo::e2e::check_rows(whole_file(argv[1]), days);
  std::cout << kaldo::e2e::describe(check);
  return check.sound() ? 0 : 1;
}
