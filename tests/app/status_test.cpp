// Probe statuses, the probe table and the status changes that are reported.
#include <fstream>
#include <optional>
#include <sstream>

#include "app_fixture.h"
#include "storage/daily_storage.h"
#include "storage/sample.h"

namespace kaldo::testing {
namespace {

constexpr auto HIGH = STATUS_ALARM_HIGH;
constexpr auto LOW = STATUS_ALARM_LOW;
constexpr auto MISSING = STATUS_MISSING;
constexpr auto READ_ERROR = STATUS_READ_ERROR;
constexpr auto OK = STATUS_OK;

TEST_F(AppTest, EvaluatesProbeStatuses) {
  auto w = make_window();
  const struct {
    std::optional<double> t;
    bool present;
    bool valid;
    AlarmSetting alarm;
    const char* expected;
  } cases[] = {
      {25.0, false, true, {}, MISSING},
      {std::nullopt, false, false, {}, MISSING},
      {25.0, true, false, {}, READ_ERROR},
      {std::nullopt, true, true, {}, READ_ERROR},
      {1000.0, true, true, {}, OK},  // both thresholds off
      {-50.0, true, true, {}, OK},
      {40.0, true, true, {false, 0, true, 40.0}, HIGH},  // equal to the threshold
      {39.99, true, true, {false, 0, true, 40.0}, OK},
      {10.0, true, true, {true, 10.0, false, 0}, LOW},
      {10.01, true, true, {true, 10.0, false, 0}, OK},
      {45.0, true, true, {true, 50.0, true, 40.0}, HIGH},  // both met: high wins
      {45.0, true, true, {true, 50.0, false, 40.0}, LOW},  // high threshold off
  };
  for (const auto& c : cases) {
    w->settings.alarms.assign(8, AlarmSetting{});
    w->settings.alarms[5] = c.alarm;
    std::vector<std::optional<double>> temps(8, 20.0);
    std::vector<bool> present(8, true), valid(8, true);
    temps[5] = c.t;
    present[5] = c.present;
    valid[5] = c.valid;
    const auto statuses = w->_evaluate_statuses(temps, present, valid);
    ASSERT_EQ(statuses.size(), 8u);
    EXPECT_EQ(statuses[5], c.expected) << (c.t ? *c.t : -999) << " " << c.present << c.valid;
    EXPECT_EQ(statuses[0], OK);
  }
}

TEST_F(AppTest, ShortListsCountAsMissingProbes) {
  auto w = make_window();
  const auto statuses = w->_evaluate_statuses({21.0, 22.0}, {true, true, true}, {true});
  EXPECT_EQ(statuses, (std::vector<std::string>{OK, READ_ERROR, READ_ERROR, MISSING, MISSING,
                                                MISSING, MISSING, MISSING}));
}

TEST_F(AppTest, RefreshesTableRowsWithTextsAndTags) {
  auto w = make_window();
  w->settings.language = "EN";
  w->settings.alarms[1] = {true, 5.0, true, 30.0};
  Sample s;
  s.temperatures = {12.5, 31.0, 7.0, std::nullopt, 25.0, 25.0, -3.456};
  s.present = {true, true, false, true, true, true, true};
  s.valid = {true, true, true, true, false, true, true};
  s.alarm_status = {OK, HIGH, MISSING, READ_ERROR, "ALARM X", "custom", ""};
  w->_refresh_table(s);
  const struct {
    const char* temp;
    const char* status;
    const char* tag;
  } expected[] = {{"12.50 °C", "OK", "ok"},
                  {"31.00 °C", "HIGH ALARM", "alarm"},
                  {"7.00 °C", "NO PROBE", "missing"},
                  {"—", "READ ERROR", "invalid"},
                  {"—", "ALARM X", "alarm"},
                  {"25.00 °C", "custom", "ok"},
                  {"-3.46 °C", "", "ok"},
                  {"—", "", "ok"}};
  for (int i = 0; i < 8; ++i) {
    const QTreeWidgetItem* row = w->table->topLevelItem(i);
    EXPECT_EQ(text(row, 1), expected[i].temp) << i;
    EXPECT_EQ(text(row, 4), expected[i].status) << i;
    EXPECT_EQ(tag(row), expected[i].tag) << i;
  }
  EXPECT_EQ(text(w->table->topLevelItem(1), 2), "5.00 °C");
  EXPECT_EQ(text(w->table->topLevelItem(1), 3), "30.00 °C");
  EXPECT_EQ(w->table->topLevelItem(1)->foreground(0).color(), QColor("#d11e1e"));
  EXPECT_EQ(w->table->topLevelItem(1)->background(3).color(), QColor("#fdeaea"));
  EXPECT_EQ(w->table->topLevelItem(2)->foreground(4).color(), QColor("#666666"));
}

TEST_F(AppTest, ReportsStatusChangesByTheTransitionTable) {
  auto w = make_window();
  w->settings.language = "EN";
  const struct {
    const char* before;
    const char* now;
    const char* text_key;  // nullptr: nothing reported
    const char* tag;
  } cases[] = {
      {"", HIGH, "alarm_high_event", "alarm"},
      {OK, HIGH, "alarm_high_event", "alarm"},
      {LOW, HIGH, "alarm_high_event", "alarm"},
      {"", LOW, "alarm_low_event", "alarm"},
      {HIGH, LOW, "alarm_low_event", "alarm"},
      {OK, MISSING, "missing_event", "warn"},
      {READ_ERROR, MISSING, "missing_event", "warn"},
      {HIGH, MISSING, "missing_event", "warn"},
      {"", MISSING, nullptr, nullptr},
      {"", READ_ERROR, "read_error_event", "warn"},
      {MISSING, READ_ERROR, "read_error_event", "warn"},
      {HIGH, OK, "alarm_clear", "info"},
      {LOW, OK, "alarm_clear", "info"},
      {"", OK, nullptr, nullptr},
      {MISSING, OK, nullptr, nullptr},
      {READ_ERROR, OK, nullptr, nullptr},
      {HIGH, HIGH, nullptr, nullptr},
      {OK, OK, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    w->last_alarm_status.assign(8, OK);
    w->last_alarm_status[3] = c.before;
    Sample s;
    s.temperatures.assign(8, 20.0);
    s.alarm_status.assign(8, OK);
    s.alarm_status[3] = c.now;
    const int before_count = w->events->topLevelItemCount();
    w->_handle_alarm_transitions(s, false);
    const int added = w->events->topLevelItemCount() - before_count;
    if (c.text_key) {
      ASSERT_EQ(added, 1) << c.before << " -> " << c.now;
      const QTreeWidgetItem* row = w->events->topLevelItem(0);
      EXPECT_EQ(text(row, 2), tr("EN", c.text_key));
      EXPECT_EQ(text(row, 1), "S4");
      EXPECT_EQ(tag(row), c.tag);
    } else {
      EXPECT_EQ(added, 0) << c.before << " -> " << c.now;
    }
    EXPECT_EQ(w->last_alarm_status[3], c.now);
  }
}

TEST_F(AppTest, ReportsChangesOfSeveralProbesInProbeOrder) {
  auto w = make_window();
  Sample s;
  s.temperatures.assign(8, 20.0);
  s.alarm_status = {HIGH, OK, READ_ERROR, OK, OK, OK, OK, LOW};
  w->_handle_alarm_transitions(s, false);
  ASSERT_EQ(w->events->topLevelItemCount(), 4);  // with "program started"
  EXPECT_EQ(text(w->events->topLevelItem(0), 1), "S8");
  EXPECT_EQ(text(w->events->topLevelItem(1), 1), "S3");
  EXPECT_EQ(text(w->events->topLevelItem(2), 1), "S1");
  EXPECT_EQ(w->last_alarm_status, s.alarm_status);
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Sample sample_at(LocalTime when, std::vector<std::optional<double>> temps,
                 std::vector<std::string> statuses) {
  Sample s;
  s.timestamp = when;
  s.temperatures = std::move(temps);
  s.alarm_status = std::move(statuses);
  return s;
}

TEST_F(AppTest, WritesAlarmRowsAfterTheEventEntries) {
  auto w = make_window();
  w->settings.alarms[0] = {true, 10.0, true, 30.0};
  w->settings.alarms[2] = {true, 10.0, false, 30.0};
  w->storage->data_dir = root_ / "data";
  const LocalTime when = make_local(2026, 1, 31, 14, 5, 9, 750000);
  w->_handle_alarm_transitions(
      sample_at(when, {31.5, std::nullopt, 9.999, 20.0}, {HIGH, READ_ERROR, LOW, OK}), true);
  w->_handle_alarm_transitions(sample_at(when, {25.0, std::nullopt, std::nullopt, std::nullopt},
                                         {OK, MISSING, MISSING, MISSING}),
                               true);
  EXPECT_EQ(w->events->topLevelItemCount(), 1 + 3 + 4);
  const auto rows = lines_of(root_ / "data" / "KALDO8_ALARMY_2026-01-31.csv");
  const std::vector<std::string> expected{
      "\xEF\xBB\xBF"
      "Data;Czas;Sonda;Typ;Temperatura_C;Prog_C;Opis",
      "2026-01-31;14:05:09;S1;ALARM_GORNY;31,50;30,00;Przekroczenie alarmu górnego",
      "2026-01-31;14:05:09;S2;BLAD_ODCZYTU;;;Sonda obecna, ale odczyt nieważny",
      "2026-01-31;14:05:09;S3;ALARM_DOLNY;10,00;10,00;Przekroczenie alarmu dolnego",
      "2026-01-31;14:05:09;S1;ALARM_USTAPIL;25,00;;Temperatura wróciła do zakresu",
      "2026-01-31;14:05:09;S2;BRAK_SONDY;;;Sonda nieobecna",
      "2026-01-31;14:05:09;S3;BRAK_SONDY;;;Sonda nieobecna",
      "2026-01-31;14:05:09;S4;BRAK_SONDY;;;Sonda nieobecna",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(AppTest, FailedAlarmRowKeepsTheChangeForTheNextSample) {
  auto w = make_window();
  std::filesystem::create_directories(root_);
  std::ofstream(root_ / "not-a-folder") << "x";
  w->storage->data_dir = root_ / "not-a-folder" / "data";
  const auto s = sample_at(local_now(), {20.0, std::nullopt, std::nullopt},
                           {OK, READ_ERROR, READ_ERROR, OK, OK, OK, OK, OK});
  EXPECT_ANY_THROW(w->_handle_alarm_transitions(s, true));
  // S1 moved on, S2 keeps its old status and got its entry, S3 was not reached.
  EXPECT_EQ(w->last_alarm_status[0], OK);
  EXPECT_EQ(w->last_alarm_status[1], "");
  EXPECT_EQ(w->last_alarm_status[2], "");
  EXPECT_EQ(w->events->topLevelItemCount(), 2);
  EXPECT_EQ(text(w->events->topLevelItem(0), 1), "S2");
}

}  // namespace
}  // namespace kaldo::testing
