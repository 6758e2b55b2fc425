// The columns of the day's two files, shared by their writer and their reader.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/probe_readings.h"

namespace kaldo {

// Data file: date, time, model, port, then four columns per probe.
enum DataColumn { DATA_DATE = 0, DATA_TIME = 1, DATA_MODEL = 2, DATA_PORT = 3 };
inline constexpr int DATA_COLUMN_COUNT = 4 + 4 * MAX_PROBES;
// The probe columns in their order: "S1_C", "S1_Present", "S1_Valid", "S1_Status".
enum ProbeColumn { PROBE_C = 0, PROBE_PRESENT = 1, PROBE_VALID = 2, PROBE_STATUS = 3 };
constexpr int data_probe_column(int probe, ProbeColumn k) { return 4 + 4 * probe + k; }

// "Data", "Czas", "Model", "Port", "S1_C", ..., "S8_Status".
const std::array<std::string, DATA_COLUMN_COUNT>& data_file_columns();

// "Data", "Czas", "Sonda", "Typ", "Temperatura_C", "Prog_C", "Opis".
const std::array<std::string, 7>& alarm_file_columns();

// "S1" to "S8" for probe indexes 0 to 7.
std::string probe_label(int index);

}  // namespace kaldo
