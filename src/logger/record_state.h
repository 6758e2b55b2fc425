// Where the record stood when the program last ran: what the newest alarm
// file leaves standing per probe, so that a start goes on from it instead of
// announcing a continuous alarm as a new one.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "history/alarm_rows.h"
#include "model/probe_status.h"

namespace kaldo {

// Per probe, the status the rows leave standing: the last alarm or fault
// begun or still standing and not ended since; none where nothing stands.
// Rows of kinds this version does not know, and rows of no probe, say
// nothing.
std::array<ProbeStatus, MAX_PROBES> standing_after(const std::vector<AlarmRow>& rows);

// The same for the newest alarm file in `data_dir` dated no later than
// `today`; nothing stands when there is none or it cannot be read.
std::array<ProbeStatus, MAX_PROBES> standing_in_last_alarm_file(
    const std::filesystem::path& data_dir, std::string_view prefix, LocalDate today);

}  // namespace kaldo
