/*
 * Turns a status into its file text or key, and a file text back into a status, by searching one
 * shared table. none and other have no row, so both give an empty text.
 */
#include "model/probe_status.h"

#include <array>
#include <utility>

namespace kaldo {

namespace {

struct Face {
  ProbeStatus status;
  std::string_view file_text;
  std::string_view key;
};

constexpr std::array<Face, 5> FACES{{
    {ProbeStatus::ok, "OK", "ok"},
    {ProbeStatus::missing, "BRAK SONDY", "missing_probe"},
    {ProbeStatus::read_error, "BŁĄD ODCZYTU", "read_error"},
    {ProbeStatus::alarm_high, "ALARM GÓRNY", "alarm_high"},
    {ProbeStatus::alarm_low, "ALARM DOLNY", "alarm_low"},
}};

}  // namespace

std::string_view status_file_text(ProbeStatus status) {
  for (const Face& f : FACES) {
    if (f.status == status) return f.file_text;
  }
  return {};
}

ProbeStatus status_from_file_text(std::string_view text) {
  // Without this test an empty text would match no row and come back as other.
  if (text.empty()) return ProbeStatus::none;
  for (const Face& f : FACES) {
    // Byte for byte: "ok" or "OK " gives other.
    if (f.file_text == text) return f.status;
  }
  return ProbeStatus::other;
}

std::string_view status_catalogue_key(ProbeStatus status) {
  for (const Face& f : FACES) {
    if (f.status == status) return f.key;
  }
  return {};
}

}  // namespace kaldo
