#include "storage/day_columns.h"

namespace kaldo {

std::string probe_label(int index) {
  std::string label(1, 'S');
  label += std::to_string(index + 1);
  return label;
}

const std::array<std::string, DATA_COLUMN_COUNT>& data_file_columns() {
  static const std::array<std::string, DATA_COLUMN_COUNT> names = [] {
    std::array<std::string, DATA_COLUMN_COUNT> out{"Data", "Czas", "Model", "Port"};
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const std::string s = probe_label(probe);
      out[data_probe_column(probe, PROBE_C)] = s + "_C";
      out[data_probe_column(probe, PROBE_PRESENT)] = s + "_Present";
      out[data_probe_column(probe, PROBE_VALID)] = s + "_Valid";
      out[data_probe_column(probe, PROBE_STATUS)] = s + "_Status";
    }
    return out;
  }();
  return names;
}

const std::array<std::string, 7>& alarm_file_columns() {
  static const std::array<std::string, 7> names{"Data",          "Czas",   "Sonda", "Typ",
                                                "Temperatura_C", "Prog_C", "Opis"};
  return names;
}

}  // namespace kaldo
