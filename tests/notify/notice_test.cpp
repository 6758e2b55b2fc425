/*
 * Checks how a Notice becomes words for people, through notice_text(), and data for programs,
 * through webhook_json(). high_alarm_notice() builds one complete example, and each test changes
 * just the fields it is about before rendering it. The wording is checked by searching for lines
 * in the body, so other lines may be added without breaking a test. The JSON is parsed again and
 * its values compared, numbers as numbers.
 */
#include "notify/notice.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "i18n/i18n.h"

namespace kaldo {
namespace {

// The alarm is both the news and one of two standing alarms. The second, the acknowledged loss of
// the instrument, is there to show the "(acknowledged)" mark and an entry without a reading.
Notice high_alarm_notice(NoticeKind kind) {
  Notice n;
  n.kind = kind;
  n.time = make_local(2027, 1, 9, 2, 14, 5);
  n.utc_offset_minutes = 60;
  n.site = "Chłodnia 2";
  n.host = "pc-01";
  AlarmFacts a;
  // Probes count from 0 here and from 1 in the texts, so probe 0 is expected as "S1".
  a.probe = 0;
  a.status = ProbeStatus::alarm_high;
  a.reading = 9.5;
  a.threshold = 8.0;
  a.since = make_local(2027, 1, 9, 2, 0, 0);
  n.alarms = {a};
  AlarmFacts lost;
  lost.probe = INSTRUMENT_ALERT;
  lost.since = a.since;
  lost.acknowledged = true;
  n.standing = {a, lost};
  return n;
}

TEST(NoticeText, AnAlarmNamesSiteComputerProbeReadingThresholdTimeAndWhatStands) {
  struct Case {
    const char* language;
    const char* subject;
    std::vector<const char*> lines;
  } cases[] = {
      {"PL",
       "[Chłodnia 2] ALARM: S1 ALARM GÓRNY 9.50 °C",
       {"Miejsce: Chłodnia 2", "Komputer: pc-01", "Czas: 2027-01-09 02:14:05 UTC+01:00",
        "Sonda: S1", "Odczyt: 9.50 °C", "Próg: 8.00 °C", "Od: 2027-01-09 02:00:00 UTC+01:00",
        "Trwa teraz:", "- S1 ALARM GÓRNY 9.50 °C"}},
      {"UA",
       "[Chłodnia 2] ТРИВОГА: S1 ",
       {"Місце: Chłodnia 2", "Комп'ютер: pc-01", "Зонд: S1", "Показник: 9.50 °C", "Поріг: 8.00 °C",
        "Триває зараз:"}},
      {"EN",
       "[Chłodnia 2] ALARM: S1 ",
       {"Site: Chłodnia 2", "Computer: pc-01", "Time: 2027-01-09 02:14:05 UTC+01:00", "Probe: S1",
        "Reading: 9.50 °C", "Threshold: 8.00 °C", "Standing now:", "(acknowledged)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const NoticeText t = notice_text(high_alarm_notice(NoticeKind::began), c.language);
    // Only the start is compared, as the UA and EN cases leave out the words for the status.
    EXPECT_TRUE(t.subject.starts_with(c.subject)) << t.subject;
    for (const char* line : c.lines) EXPECT_NE(t.body.find(line), std::string::npos) << line;
  }
}

TEST(NoticeText, EachKindHasItsOwnSubject) {
  std::set<std::string> subjects;
  for (const NoticeKind k :
       {NoticeKind::began, NoticeKind::repeated, NoticeKind::escalated, NoticeKind::acknowledged,
        NoticeKind::ended, NoticeKind::daily, NoticeKind::test})
    for (const char* language : {"PL", "EN", "HU"})
      subjects.insert(notice_text(high_alarm_notice(k), language).subject);
  // 7 kinds in 3 languages give 21 subjects. The set drops duplicates, so two equal subjects, even
  // across languages, would make it smaller.
  EXPECT_EQ(subjects.size(), 21u);
}

TEST(NoticeText, AcknowledgementSaysWhoAndWhyWhenTheyAreKnown) {
  Notice n = high_alarm_notice(NoticeKind::acknowledged);
  // With no name set, the line must be absent altogether, not printed with nothing after it.
  EXPECT_EQ(notice_text(n, "EN").body.find("Acknowledged by"), std::string::npos);
  n.who = "Anna Nowak";
  n.comment = "drzwi domknięte";
  const std::string body = notice_text(n, "PL").body;
  EXPECT_NE(body.find("Potwierdził(a): Anna Nowak"), std::string::npos);
  EXPECT_NE(body.find("Komentarz: drzwi domknięte"), std::string::npos);
}

TEST(NoticeText, NothingSavedSaysWhyAndALostInstrumentSaysWhatItMeans) {
  Notice n = high_alarm_notice(NoticeKind::began);
  AlarmFacts stopped;
  stopped.probe = RECORDING_ALERT;
  stopped.not_saving = NotSaving::stopped;
  AlarmFacts lost;
  lost.probe = INSTRUMENT_ALERT;
  n.alarms = {stopped, lost};
  const std::string body = notice_text(n, "EN").body;
  // The expected text is taken from the translation table, so rewording it there does not break
  // this test.
  EXPECT_NE(body.find(tr("EN", "not_saving_stopped_body")), std::string::npos) << body;
  EXPECT_NE(body.find(tr("EN", "lost_footer")), std::string::npos) << body;
  EXPECT_EQ(body.find("Probe:"), std::string::npos) << "neither is a probe";
}

TEST(NoticeText, WithoutASiteNameTheComputerNamesThePlace) {
  Notice n = high_alarm_notice(NoticeKind::ended);
  // The subject's bracket then falls back to the host, and the body leaves out the site line.
  n.site.clear();
  const NoticeText t = notice_text(n, "EN");
  EXPECT_TRUE(t.subject.starts_with("[pc-01] Alarm ended")) << t.subject;
  EXPECT_EQ(t.body.find("Site:"), std::string::npos);
}

TEST(WebhookJson, CarriesCodesValuesAndTheTexts) {
  Notice n = high_alarm_notice(NoticeKind::escalated);
  // The minutes waited are shown in the title as "(61 min)", while the event code stays the same
  // whatever the language.
  n.waited_minutes = 61;
  const auto j = nlohmann::json::parse(webhook_json(n, "EN"));
  EXPECT_EQ(j["event"], "alarm_escalated");
  EXPECT_EQ(j["site"], "Chłodnia 2");
  EXPECT_EQ(j["host"], "pc-01");
  EXPECT_EQ(j["time"], "2027-01-09T02:14:05+01:00");
  EXPECT_EQ(j["alarms"][0]["probe"], "S1");
  EXPECT_EQ(j["alarms"][0]["reading"], 9.5);
  EXPECT_EQ(j["alarms"][0]["threshold"], 8.0);
  EXPECT_EQ(j["standing"][1]["probe"], "instrument");
  // An alarm with no reading carries an explicit null, so a receiver can't take it for a measured
  // zero.
  EXPECT_TRUE(j["standing"][1]["reading"].is_null());
  EXPECT_NE(j["title"].get<std::string>().find("ESCALATION (61 min)"), std::string::npos);
}

TEST(WebhookJson, TextThatIsNotUtf8IsReplacedNotThrown) {
  Notice n = high_alarm_notice(NoticeKind::began);
  // The byte 0xff occurs nowhere in valid UTF-8, and nlohmann's dump() throws on such text by
  // default. A bad site name must not stop an alarm from going out.
  n.site = "bad \xff byte";
  EXPECT_NO_THROW(nlohmann::json::parse(webhook_json(n, "EN")));
}

}  // namespace
}  // namespace kaldo
