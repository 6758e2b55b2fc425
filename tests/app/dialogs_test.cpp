// The alarm dialog, the thresholds it saves, and the toolbar's file actions.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <cmath>
#include <limits>
#include <regex>

#include "app/alarm_dialog.h"
#include "chart/chart_colors.h"
#include "chart/gui/temperature_chart.h"
#include "common/same_path.h"
#include "live_fixture.h"
#include "samples.h"
#include "storage/day_reader.h"

namespace kaldo::testing {
namespace {

namespace fs = std::filesystem;

TEST(AlarmDialogFloat, ReadsDecimalNumbersWithPointOrComma) {
  const struct {
    const char* text;
    double value;
  } good[] = {{"12,5", 12.5},  {"12.5", 12.5}, {" 7 ", 7.0},    {"\t-3\n", -3.0},
              {"+4.25", 4.25}, {"1e2", 100.0}, {"1,5E1", 15.0}, {".5", 0.5},
              {"5.", 5.0},     {"-0", 0.0},    {"1e-400", 0.0}};
  for (const auto& c : good) EXPECT_EQ(AlarmDialog::parse_float(c.text), c.value) << c.text;
  EXPECT_EQ(AlarmDialog::parse_float("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(AlarmDialog::parse_float("-1e400"), -std::numeric_limits<double>::infinity());

  for (const char* bad :
       {"", "  ", "abc", "12a", "1,2,3", "1 2", "nan", "inf", "1e", "--1", ",", "0x10", "1e+"}) {
    try {
      AlarmDialog::parse_float(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("'") + bad + "'"), std::string::npos)
          << e.what();
    }
  }
}

class AlarmDialogTest : public ::testing::Test {
 protected:
  std::unique_ptr<AlarmDialog> make(
      std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(8)) {
    return std::make_unique<AlarmDialog>(
        nullptr, alarms,
        [this](const std::vector<AlarmSetting>& saved) {
          saved_.push_back(saved);
          return save_result_;
        },
        "en",
        [this](QWidget* owner, MessageIcon icon, const std::string& title,
               const std::string& body) {
          boxes_.push_back({owner, icon, title, body});
        });
  }

  struct Box {
    QWidget* owner;
    MessageIcon icon;
    std::string title;
    std::string body;
  };
  std::vector<std::vector<AlarmSetting>> saved_;
  std::vector<Box> boxes_;
  bool save_result_ = true;
};

TEST_F(AlarmDialogTest, ShowsTheThresholdsInEightColouredRows) {
  std::vector<AlarmSetting> alarms(8);
  alarms[2] = {true, -12.5, false, 80.0};
  auto d = make(alarms);
  EXPECT_EQ(d->language, "EN");
  EXPECT_EQ(d->windowTitle().toStdString(), tr("EN", "alarm_title"));
  EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(d->layout()->sizeConstraint(), QLayout::SetFixedSize);
  EXPECT_EQ(d->rows[0].low->text().toStdString(), "0.00");
  EXPECT_EQ(d->rows[0].high->text().toStdString(), "100.00");
  EXPECT_FALSE(d->rows[0].low_enabled->isChecked());
  EXPECT_TRUE(d->rows[2].low_enabled->isChecked());
  EXPECT_EQ(d->rows[2].low->text().toStdString(), "-12.50");
  EXPECT_EQ(d->rows[2].high->text().toStdString(), "80.00");
  std::vector<std::string> labels;
  for (const QLabel* label : d->findChildren<QLabel*>()) {
    const QString t = label->text();
    if (t.size() == 2 && t[0] == 'S') {
      const int i = t[1].digitValue() - 1;
      EXPECT_EQ(label->palette().color(QPalette::WindowText).name().toStdString(),
                std::string(COLORS[static_cast<std::size_t>(i)]));
      labels.push_back(t.toStdString());
    }
  }
  EXPECT_EQ(labels.size(), 8u);
  d->show();
  QApplication::processEvents();
  EXPECT_LT(d->save_button->mapToGlobal(QPoint()).x(), d->cancel_button->mapToGlobal(QPoint()).x());
  EXPECT_EQ(d->save_button->text().toStdString(), tr("EN", "save"));
  EXPECT_EQ(d->cancel_button->text().toStdString(), tr("EN", "cancel"));
}

TEST_F(AlarmDialogTest, SavesOnlyWhenEveryRowPasses) {
  const struct {
    int row;
    const char* low;
    bool low_on;
    const char* high;
    bool high_on;
    const char* error;  // nullptr: saved; else the body
    char focused;       // the field at fault: 'L'ow or 'H'igh
  } cases[] = {
      {0, "12,5", true, " 30 ", true, nullptr, 0},
      {1, "40", true, "40", true, "S2: low threshold must be below high threshold", 'L'},
      {1, "41", true, "40", true, "S2: low threshold must be below high threshold", 'L'},
      {1, "40", false, "40", true, nullptr, 0},
      {1, "40", true, "40", false, nullptr, 0},
      {7, "-100", true, "300", true, nullptr, 0},
      {7, "-100.01", true, "20", true, "S8, low threshold: threshold outside -100…300°C range",
       'L'},
      {7, "0", false, "300.01", false, "S8, high threshold: threshold outside -100…300°C range",
       'H'},
      {4, "1e999", false, "20", false, "S5, low threshold: threshold outside -100…300°C range",
       'L'},
      {4, "20", false, "2x", true, "S5, high threshold: “2x” is not a number", 'H'},
      // Both values are read before any check: the text error wins.
      {3, "50", true, "abc", true, "S4, high threshold: “abc” is not a number", 'H'},
      {2, "abc", true, "-500", true, "S3, low threshold: “abc” is not a number", 'L'},
      {2, "", true, "20", true, "S3, low threshold: the field is empty", 'L'},
      {5, "1", true, " \t", true, "S6, high threshold: the field is empty", 'H'},
      // A pasted page is cut short in the box.
      {6, "Temperatura zadana dla sondy numer siedem", true, "x", true,
       "S7, low threshold: “Temperatura zadana dla s…” is not a number", 'L'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.low + " " + c.high);
    saved_.clear();
    boxes_.clear();
    auto d = make();
    d->show();
    // Changes in the rows before the failing one are not saved either.
    d->rows[0].low->setText("5");
    auto& row = d->rows[static_cast<std::size_t>(c.row)];
    row.low->setText(c.low);
    row.low_enabled->setChecked(c.low_on);
    row.high->setText(c.high);
    row.high_enabled->setChecked(c.high_on);
    d->save();
    if (c.error) {
      EXPECT_TRUE(saved_.empty());
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].body, c.error);
      EXPECT_EQ(boxes_[0].title, tr("EN", "bad_thresholds"));
      EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
      EXPECT_EQ(boxes_[0].owner, d.get());
      EXPECT_TRUE(d->isVisible());
      QLineEdit* field = c.focused == 'L' ? row.low : row.high;
      EXPECT_EQ(d->focusWidget(), field);
      EXPECT_EQ(field->selectedText(), field->text());
    } else {
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].body;
      ASSERT_EQ(saved_.size(), 1u);
      ASSERT_EQ(saved_[0].size(), 8u);
      const AlarmSetting& a = saved_[0][static_cast<std::size_t>(c.row)];
      EXPECT_EQ(a.low, AlarmDialog::parse_float(c.low));
      EXPECT_EQ(a.low_enabled, c.low_on);
      EXPECT_EQ(a.high, AlarmDialog::parse_float(c.high));
      EXPECT_EQ(a.high_enabled, c.high_on);
      EXPECT_FALSE(d->isVisible());
    }
  }
}

TEST_F(AlarmDialogTest, NamesInUseDelayAndHysteresisAreEditedAndChecked) {
  std::vector<AlarmSetting> alarms(8);
  alarms[1] = {false, 0.0, true, 8.0, "Mroźnia 1", false, 15, 0.5};
  {
    auto d = make(alarms);
    EXPECT_EQ(d->rows[1].name->text().toStdString(), "Mroźnia 1");
    EXPECT_FALSE(d->rows[1].in_use->isChecked());
    EXPECT_TRUE(d->rows[0].in_use->isChecked());
    EXPECT_EQ(d->rows[1].delay->value(), 15);
    EXPECT_EQ(d->rows[1].delay->maximum(), 60);
    EXPECT_EQ(d->rows[1].hysteresis->text().toStdString(), "0.50");
  }
  const struct {
    const char* what;
    std::string name;
    const char* hysteresis;
    const char* error;  // nullptr: saved
    char focused;       // 'N'ame or 'Y' hysteresis
  } cases[] = {
      {"; and quotes are fine", "Regał \"A\"; półka 2", "0,5", nullptr, 0},
      {"blanks around a name go", "  Chłodnia  ", "0", nullptr, 0},
      {"40 characters", std::string(40, 'x'), "5", nullptr, 0},
      {"200 characters", std::string(200, 'x'), "0", "S3, name: at most 40 characters", 'N'},
      {"a line feed", "a\nb", "0", "S3, name: no control characters or line breaks", 'N'},
      {"a tab", "a\tb", "0", "S3, name: no control characters or line breaks", 'N'},
      {"hysteresis above 5", "", "5.01", "S3, hysteresis: from 0 to 5 °C", 'Y'},
      {"hysteresis below 0", "", "-1", "S3, hysteresis: from 0 to 5 °C", 'Y'},
      {"hysteresis no number", "", "x", "S3, hysteresis: “x” is not a number", 'Y'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    saved_.clear();
    boxes_.clear();
    auto d = make();
    d->show();
    auto& row = d->rows[2];
    row.name->setText(QString::fromStdString(c.name));
    row.hysteresis->setText(c.hysteresis);
    row.delay->setValue(60);
    row.in_use->setChecked(false);
    d->save();
    if (c.error) {
      EXPECT_TRUE(saved_.empty());
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].body, c.error);
      EXPECT_EQ(d->focusWidget(), c.focused == 'N' ? row.name : row.hysteresis);
    } else {
      ASSERT_EQ(saved_.size(), 1u) << (boxes_.empty() ? "" : boxes_[0].body);
      const AlarmSetting& a = saved_[0][2];
      EXPECT_EQ(a.name, QString::fromStdString(c.name).trimmed().toStdString());
      EXPECT_FALSE(a.in_use);
      EXPECT_EQ(a.delay_minutes, 60);
      EXPECT_EQ(a.hysteresis, AlarmDialog::parse_float(c.hysteresis));
    }
  }
}

TEST_F(AlarmDialogTest, ErrorsAreInTheDialogsLanguage) {
  const struct {
    const char* language;
    const char* not_a_number;
    const char* empty;
  } cases[] = {
      {"PL", "S3, próg dolny: „abc” nie jest liczbą", "S3, próg dolny: pole jest puste"},
      {"CZ", "S3, dolní limit: „abc“ není číslo", "S3, dolní limit: pole je prázdné"},
      {"UA", "S3, нижній поріг: «abc» не є числом", "S3, нижній поріг: поле порожнє"},
      {"LT", "S3, apatinė riba: „abc“ nėra skaičius", "S3, apatinė riba: laukas tuščias"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    for (const char* text : {"abc", ""}) {
      boxes_.clear();
      AlarmDialog d(nullptr, std::vector<AlarmSetting>(8), {}, c.language,
                    [this](QWidget* owner, MessageIcon icon, const std::string& title,
                           const std::string& body) {
                      boxes_.push_back({owner, icon, title, body});
                    });
      d.rows[2].low->setText(text);
      d.save();
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].title, tr(c.language, "bad_thresholds"));
      EXPECT_EQ(boxes_[0].body, *text ? c.not_a_number : c.empty);
    }
  }
}

TEST_F(AlarmDialogTest, StaysOpenWhenTheSaveActionRefuses) {
  save_result_ = false;
  auto d = make();
  d->show();
  d->save();
  EXPECT_EQ(saved_.size(), 1u);
  EXPECT_TRUE(d->isVisible());
  d->cancel_button->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(saved_.size(), 1u);
}

TEST_F(LiveTest, TheAlarmDialogSavesThroughTheSession) {
  configured_.alarms[0] = {false, 0.0, true, 40.0};
  auto w = open_window();
  connect(*w);
  StateSnapshot s = reading();
  s.readings.set(0, 50.0, true, true);
  feed(*w, s);

  click(*w, "alarms_button");
  auto* dialog = part<AlarmDialog>(*w, "alarm_dialog");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->rows[0].high->text().toStdString(), "40.00");
  dialog->rows[1].low_enabled->setChecked(true);
  dialog->rows[1].low->setText("25,5");  // S2 reads 21.00: a low alarm
  dialog->save();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed dialog
  EXPECT_EQ(w->findChild<AlarmDialog*>("alarm_dialog"), nullptr);

  const AlarmSetting expected{true, 25.5, false, 100.0};
  EXPECT_EQ(w->session().settings().alarms[1], expected);
  EXPECT_EQ(load_settings().alarms[1], expected);
  EXPECT_EQ(chart(*w)->alarms()[1], expected);
  EXPECT_EQ(text(table(*w)->topLevelItem(1), 2), "25.50 °C");
  EXPECT_EQ(tag(table(*w)->topLevelItem(1)), "alarm");
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "thresholds_saved"), "info"}));

  // A second press while the dialog is open raises it instead of a new one.
  click(*w, "alarms_button");
  click(*w, "alarms_button");
  EXPECT_EQ(w->findChildren<AlarmDialog*>().size(), 1);
}

TEST_F(LiveTest, ThresholdsThatCannotBeKeptLeaveTheDialogOpen) {
  auto w = open_window();
  click(*w, "alarms_button");
  auto* dialog = part<AlarmDialog>(*w, "alarm_dialog");
  local_app_data_.set(blocker().string());
  dialog->rows[0].high_enabled->setChecked(true);
  dialog->rows[0].high->setText("10");  // the demo's S1 reads about 28
  dialog->save();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(w->findChild<AlarmDialog*>("alarm_dialog"), dialog);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_EQ(boxes_[0].owner, dialog);
  // In force for this run: the demo sample is evaluated again, also in demo.
  EXPECT_TRUE(w->session().settings().alarms[0].high_enabled);
  EXPECT_EQ(tag(table(*w)->topLevelItem(0)), "alarm");
  EXPECT_NE(entries(*w)[0][1], tr("EN", "thresholds_saved"));
  dialog->reject();
}

class FolderTest : public LiveTest {
 protected:
  fs::path other_ = root_ / "other";
  void SetUp() override {
    LiveTest::SetUp();
    other_ = root_ / "other" / "deeper";
  }
};

TEST_F(FolderTest, CancellingTheChooserChangesNothing) {
  auto w = open_window();
  click(*w, "choose_folder_button");
  ASSERT_EQ(folder_requests_.size(), 1u);
  EXPECT_EQ(folder_requests_[0].first, tr("EN", "folder_select"));
  EXPECT_EQ(folder_requests_[0].second, data_.string());
  EXPECT_EQ(w->session().settings().data_dir, data_.string());
  EXPECT_EQ(entries(*w).size(), 1u);
}

TEST_F(FolderTest, AnUnwritableFolderIsRefusedAndChangesNothing) {
  auto w = open_window();
  folder_answer_ = (blocker() / "sub").string();
  click(*w, "choose_folder_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "no_write"));
  EXPECT_EQ(boxes_[0].body.rfind(tr("EN", "cannot_write") + "\n", 0), 0u) << boxes_[0].body;
  EXPECT_GT(boxes_[0].body.size(), tr("EN", "cannot_write").size() + 1);
  EXPECT_EQ(w->session().settings().data_dir, data_.string());
  EXPECT_EQ(load_settings().data_dir, data_.string());
  EXPECT_EQ(shown(*w, "path_text"), data_.string());
  EXPECT_EQ(SessionTestAccess::recorder(w->session()).data_dir(), data_);
}

TEST_F(FolderTest, ConnectedAndLoggingTheNewFoldersFileIsOpenedAndShown) {
  // The new folder already holds two rows of today.
  {
    DailyStorage there(other_);
    const Sample s = flat_sample(local_now(), 5.0);
    there.write_sample(s);
    there.write_sample(s);
  }
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  folder_answer_ = other_.string();
  click(*w, "choose_folder_button");

  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(other_ / ".orvik_write_test"));
  EXPECT_EQ(w->session().settings().data_dir, other_.string());
  EXPECT_EQ(load_settings().data_dir, other_.string());
  EXPECT_EQ(SessionTestAccess::recorder(w->session()).data_dir(), other_);
  EXPECT_EQ(shown(*w, "path_text"), other_.string());
  EXPECT_EQ(SessionTestAccess::recorder(w->session()).data_path()->parent_path(), other_);
  EXPECT_EQ(chart(*w)->samples().size(), 2u);
  EXPECT_EQ(shown(*w, "measurements_text"), "2");
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{"—", tr("EN", "folder_changed", {{"path", other_.string()}}),
                                      "info"}));
  feed(*w, reading());
  EXPECT_EQ(lines_of(other_ / day_file().filename()).size(), 4u);
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
}

TEST_F(FolderTest, OtherwiseOnlyThePathChanges) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  click(*w, "toggle_button");
  const std::string file = shown(*w, "current_file_text");
  folder_answer_ = other_.string();
  click(*w, "choose_folder_button");
  EXPECT_EQ(shown(*w, "path_text"), other_.string());
  EXPECT_EQ(shown(*w, "current_file_text"), file);
  EXPECT_EQ(chart(*w)->samples().size(), 1u);
  EXPECT_EQ(shown(*w, "measurements_text"), "1");
  EXPECT_FALSE(SessionTestAccess::recorder(w->session()).date());
  // No day file there: the choice alone is recorded, in the audit trail.
  std::vector<fs::path> there;
  for (const auto& e : fs::directory_iterator(other_)) there.push_back(e.path().filename());
  EXPECT_EQ(there, (std::vector<fs::path>{DailyStorage::day_file_name(
                       "KALDO8", local_date(local_now()), DailyStorage::DayFile::audit)}));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "folder_changed", {{"path", other_.string()}}));
}

TEST_F(FolderTest, ADayFileThatCannotBeOpenedLeavesTheNewFolderChosen) {
  auto w = open_window();
  connect(*w);
  fs::create_directories(other_ / day_file().filename());  // a folder in the file's place
  folder_answer_ = other_.string();
  click(*w, "choose_folder_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "folder_error"));
  EXPECT_FALSE(boxes_[0].body.empty());
  EXPECT_EQ(w->session().settings().data_dir, other_.string());
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "folder_changed", {{"path", other_.string()}}));
  w->session().tick();
  EXPECT_EQ(shown(*w, "footer_text").rfind(tr("EN", "save_error") + ": ", 0), 0u);
}

TEST_F(FolderTest, AFolderThatCannotBeKeptIsStillUsed) {
  auto w = open_window();
  local_app_data_.set(blocker().string());
  folder_answer_ = other_.string();
  click(*w, "choose_folder_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_EQ(w->session().settings().data_dir, other_.string());
  EXPECT_EQ(SessionTestAccess::recorder(w->session()).data_dir(), other_);
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "folder_changed", {{"path", other_.string()}}));
}

TEST_F(LiveTest, SaveAsIsRefusedInDemoAndWithoutAFile) {
  write_day(data_, 1);
  auto w = open_window();
  click(*w, "save_as_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::warning);
  EXPECT_EQ(boxes_[0].title, tr("EN", "no_data"));
  EXPECT_EQ(boxes_[0].body, tr("EN", "demo_info"));

  fs::remove_all(data_);
  click(*w, "toggle_button");
  connect(*w);
  click(*w, "save_as_button");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].body, tr("EN", "no_current"));
  EXPECT_TRUE(save_requests_.empty());
}

TEST_F(LiveTest, SaveAsAfterAStopCopiesTheFileLoggingLastWrote) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  feed(*w, reading());
  click(*w, "toggle_button");
  const fs::path copy = root_ / "copies" / "mine.csv";
  fs::create_directories(copy.parent_path());
  { std::ofstream(copy) << "old content"; }
  save_answer_ = copy.string();
  click(*w, "save_as_button");
  ASSERT_EQ(save_requests_.size(), 1u);
  const SaveFileRequest& r = save_requests_[0];
  EXPECT_EQ(r.title, tr("EN", "save_copy"));
  EXPECT_EQ(r.proposed_name, day_file().filename().string());
  // Another file is there: replaced only once the user agreed.
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], std::make_pair(tr("EN", "replace_title"),
                                          tr("EN", "replace_question", {{"name", "mine.csv"}})));
  EXPECT_EQ(r.default_suffix, "csv");
  EXPECT_EQ(r.filters, (std::vector<std::pair<std::string, std::string>>{
                           {"CSV", "*.csv"}, {tr("EN", "all_files"), "*.*"}}));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(lines_of(copy), lines_of(day_file()));
  EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(day_file()));
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{
                                "—", tr("EN", "saved_copy", {{"name", "mine.csv"}}), "info"}));
}

TEST_F(LiveTest, SaveAsBeforeAnyOpeningCopiesTodaysFileFromTheSettingsFolder) {
  write_day(data_, 2);
  auto w = open_window();
  click(*w, "toggle_button");
  connect(*w);
  ASSERT_FALSE(SessionTestAccess::recorder(w->session()).data_path());
  save_answer_ = (root_ / "copy.csv").string();
  click(*w, "save_as_button");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(load_day_samples(root_ / "copy.csv").size(), 2u);
  EXPECT_EQ(fs::last_write_time(root_ / "copy.csv"), fs::last_write_time(day_file()));

  save_answer_.reset();  // cancelled
  click(*w, "save_as_button");
  EXPECT_EQ(save_requests_.size(), 2u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LiveTest, SaveAsOntoTheLiveFileIsRefusedBeforeAnyQuestion) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  const auto before = lines_of(day_file());
  const fs::path spellings[] = {day_file(), data_ / "." / day_file().filename(),
                                root_ / "other" / ".." / "data" / day_file().filename()};
  for (const fs::path& target : spellings) {
    boxes_.clear();
    save_answer_ = target.string();
    click(*w, "save_as_button");
    ASSERT_EQ(boxes_.size(), 1u) << target;
    EXPECT_EQ(boxes_[0].icon, MessageIcon::warning);
    EXPECT_EQ(boxes_[0].title, tr("EN", "copy_not_saved"));
    EXPECT_EQ(boxes_[0].body, tr("EN", "copy_is_day_file") + "\n" + target.string());
  }
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(lines_of(day_file()), before);
  EXPECT_NE(entries(*w)[0][1], tr("EN", "saved_copy", {{"name", day_file().filename().string()}}));

  // A copy that fails on its way is reported with the system's message.
  boxes_.clear();
  save_answer_ = (blocker() / "x.csv").string();
  click(*w, "save_as_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_FALSE(boxes_[0].body.empty());

  EXPECT_EQ(lines_of(day_file()), before);
  feed(*w, reading());
  EXPECT_EQ(lines_of(day_file()).size(), before.size() + 1);
}

// The reported loss: after "Save folder…" from A to B, the dialog opened in A
// with A's own day file proposed, and "Yes" replaced it with B's.
TEST_F(LiveTest, SaveAsNeverOffersOrReplacesADayFileOfAnEarlierFolder) {
  configured_.language = "CZ";
  const fs::path documents = root_ / "profile" / "Documents";
  fs::create_directories(documents);
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  feed(*w, reading());
  const auto a_rows = lines_of(day_file());
  const fs::path b = root_ / "b";
  folder_answer_ = b.string();
  click(*w, "choose_folder_button");
  feed(*w, reading());

  save_answer_ = day_file().string();  // A's file, as the old dialog proposed
  click(*w, "save_as_button");
  ASSERT_EQ(save_requests_.size(), 1u);
  EXPECT_EQ(fs::path(save_requests_[0].start_folder), comparable_path(documents));
  EXPECT_EQ(save_requests_[0].proposed_name, day_file().filename().string());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("CZ", "copy_not_saved"));
  EXPECT_EQ(boxes_[0].body, tr("CZ", "copy_is_day_file") + "\n" + day_file().string());
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(lines_of(day_file()), a_rows);
  // Its alarm file, and B's own, are refused just the same.
  for (const fs::path& target :
       {day_file(local_now(), DailyStorage::DayFile::alarms), b / day_file().filename()}) {
    save_answer_ = target.string();
    click(*w, "save_as_button");
  }
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_TRUE(questions_.empty());

  // A day file's name elsewhere is the user's to use: a new file is written
  // without a question, and the next dialog opens where it went.
  const fs::path usb = root_ / "usb";
  fs::create_directories(usb);
  save_answer_ = (usb / day_file().filename()).string();
  click(*w, "save_as_button");
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(lines_of(usb / day_file().filename()), lines_of(b / day_file().filename()));
  EXPECT_EQ(entries(*w)[0][1], tr("CZ", "saved_copy", {{"name", day_file().filename().string()}}));
  save_answer_.reset();
  click(*w, "save_as_button");
  EXPECT_EQ(fs::path(save_requests_.back().start_folder), comparable_path(usb));

  // Replacing it asks first, in the chosen language; "No" leaves it as it was.
  write_bytes(usb / day_file().filename(), "mine");
  question_answer_ = false;
  save_answer_ = (usb / day_file().filename()).string();
  click(*w, "save_as_button");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].first, tr("CZ", "replace_title"));
  EXPECT_EQ(questions_[0].second,
            tr("CZ", "replace_question", {{"name", day_file().filename().string()}}));
  EXPECT_EQ(read_bytes(usb / day_file().filename()), "mine");
  question_answer_ = true;
  click(*w, "save_as_button");
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_EQ(lines_of(usb / day_file().filename()), lines_of(b / day_file().filename()));
  EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(LiveTest, OpenFolderHandsTheDesktopAFileUrl) {
  configured_.data_dir = (root_ / "with space" / "ż").string();
  auto w = open_window();
  click(*w, "open_folder_button");
  EXPECT_TRUE(fs::is_directory(root_ / "with space" / "ż"));
  ASSERT_EQ(opened_urls_.size(), 1u);
  EXPECT_TRUE(opened_urls_[0].isLocalFile());
  EXPECT_EQ(opened_urls_[0].toLocalFile().toStdString(), (root_ / "with space" / "ż").string());
  EXPECT_TRUE(boxes_.empty());

  open_url_result_ = false;
  click(*w, "open_folder_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "folder_error"));
  EXPECT_EQ(boxes_[0].body.rfind(tr("EN", "open_error") + "\n", 0), 0u);

  folder_answer_ = (root_ / "sub").string();
  click(*w, "choose_folder_button");
  std::filesystem::remove_all(root_ / "sub");
  write_bytes(root_ / "sub", "a file where the folder was");
  click(*w, "open_folder_button");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].body.rfind(tr("EN", "open_error") + "\n", 0), 0u);
  EXPECT_EQ(opened_urls_.size(), 2u);
}

TEST_F(LiveTest, AboutBoxNamesVersionAndBuild) {
  auto w = open_window();
  click(*w, "about_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::information);
  EXPECT_EQ(boxes_[0].title, tr("EN", "about_title"));
  EXPECT_EQ(boxes_[0].owner, w.get());
  // The build date is the built commit's (cmake/build_info.cmake): a date,
  // whatever day the build ran.
  const std::string date = BUILD_DATE;
  EXPECT_TRUE(
      std::regex_match(date, std::regex("20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])")))
      << date;
  const std::string expected = "ORVIK KALDO8 PC Logger\n" + tr("EN", "version") + ": 1.0.0-rc3\n" +
                               tr("EN", "build") + ": " + date + "\n\n" + tr("EN", "demo_info") +
                               "\n\n" + tr("EN", "contact") + ":\n" + tr("EN", "website") + "\n" +
                               tr("EN", "email") + "\n\n" + tr("EN", "copyright");
  EXPECT_EQ(boxes_[0].body, expected);
}

}  // namespace
}  // namespace kaldo::testing
