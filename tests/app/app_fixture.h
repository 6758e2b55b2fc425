// A main window in a temporary home: settings and data folders point into a
// fresh directory, the worker finds no ports, the monotonic clock is a number
// the test moves, and every prompt is answered at once. The window's parts
// are found by object name.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"
#include "readings.h"
#include "test_env.h"

namespace kaldo::testing {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    root_ = std::filesystem::path(home_.path().toStdString());
    local_app_data_.set((root_ / "local").string());
    user_profile_.set((root_ / "profile").string());
  }

  // A message box as the window asked for it.
  struct Box {
    MessageIcon icon;
    std::string title;
    std::string body;
    QWidget* owner;
  };

  MainWindow::Options options() {
    MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    options.monotonic = [this] {
      if (clock_fails_) throw std::runtime_error("clock failed");
      return clock_;
    };
    options.message_box = [this](QWidget* owner, MessageIcon icon, const std::string& title,
                                 const std::string& body) {
      boxes_.push_back({icon, title, body, owner});
    };
    options.ask_question = [this](QWidget*, const std::string& title, const std::string& body) {
      questions_.push_back({title, body});
      return question_answer_;
    };
    options.ask_choice = [this](QWidget*, const ChoiceRequest& request) {
      choices_.push_back(request);
      return choice_answer_ ? choice_answer_(request) : 0;
    };
    options.choose_folder = [this](QWidget*, const std::string& title, const std::string& start) {
      folder_requests_.emplace_back(title, start);
      return folder_answer_;
    };
    options.choose_save_file = [this](QWidget*, const SaveFileRequest& request) {
      save_requests_.push_back(request);
      return save_answer_;
    };
    options.open_url = [this](const QUrl& url) {
      opened_urls_.push_back(url);
      return open_url_result_;
    };
    // Someone gives a name and a comment at once; what the session said back.
    options.acknowledge = [this](QWidget*, const AcknowledgeRequest& request) {
      ack_requests_.push_back(request);
      ack_refusals_.push_back(request.submit(ack_who_, ack_comment_));
    };
    return options;
  }

  // Choices answered with the answer labelled `key` in `language`.
  void answer_with(std::string_view language, std::string_view key) {
    choice_answer_ = [label = tr(language, key)](const ChoiceRequest& request) {
      for (std::size_t i = 0; i < request.answers.size(); ++i)
        if (request.answers[i] == label) return static_cast<int>(i);
      ADD_FAILURE() << "no answer " << label;
      return request.cancel_answer;
    };
  }

  std::unique_ptr<MainWindow> make_window() { return std::make_unique<MainWindow>(options()); }

  template <typename T>
  static T* part(const MainWindow& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no part named ") + name);
    return found;
  }
  static RowTable* table(const MainWindow& w) { return part<RowTable>(w, "probe_table"); }
  static RowTable* events(const MainWindow& w) { return part<RowTable>(w, "event_list"); }
  static TemperatureChart* chart(const MainWindow& w) { return part<TemperatureChart>(w, "chart"); }
  // The text of a label bound to one of the window's shown values
  // ("footer_text", "measurements_text", ...).
  static std::string shown(const MainWindow& w, const char* name) {
    return part<QLabel>(w, name)->text().toStdString();
  }
  static void click(const MainWindow& w, const char* button) {
    part<QPushButton>(w, button)->click();
  }
  static void choose(const MainWindow& w, const char* combo, const QString& text) {
    auto* box = part<QComboBox>(w, combo);
    box->setCurrentText(text);
    emit box->activated(box->currentIndex());
  }
  static void choose_index(const MainWindow& w, const char* combo, int index) {
    auto* box = part<QComboBox>(w, combo);
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  static bool timer_active(const MainWindow& w, const char* name) {
    return part<QTimer>(w, name)->isActive();
  }

  static std::string text(const QTreeWidgetItem* item, int column) {
    return item->text(column).toStdString();
  }
  static std::string tag(const QTreeWidgetItem* item) {
    return RowTable::row_tag(item).toStdString();
  }
  // Entries of the event list, newest first: (probe, text, tag).
  static std::vector<std::vector<std::string>> entries(const MainWindow& w) {
    std::vector<std::vector<std::string>> out;
    const RowTable* list = events(w);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = list->topLevelItem(i);
      out.push_back({text(row, 1), text(row, 2), tag(row)});
    }
    return out;
  }

  // A file where a folder is expected: everything below it fails.
  std::filesystem::path blocker(const std::string& name = "blocked") const {
    const auto path = root_ / name;
    write_bytes(path, "x");
    return path;
  }

  QTemporaryDir home_;
  std::filesystem::path root_;
  ScopedEnv local_app_data_{"LOCALAPPDATA"};
  ScopedEnv user_profile_{"USERPROFILE"};
  double clock_ = 1000.0;
  bool clock_fails_ = false;

  std::vector<Box> boxes_;
  // Yes/No questions as asked (title, body), all answered with question_answer_.
  std::vector<std::pair<std::string, std::string>> questions_;
  bool question_answer_ = true;
  // Choices as asked; answered by choice_answer_, else with the first answer.
  std::vector<ChoiceRequest> choices_;
  std::function<int(const ChoiceRequest&)> choice_answer_;
  std::optional<std::string> folder_answer_;
  std::vector<std::pair<std::string, std::string>> folder_requests_;
  std::optional<std::string> save_answer_;
  std::vector<SaveFileRequest> save_requests_;
  std::vector<QUrl> opened_urls_;
  bool open_url_result_ = true;
  std::string ack_who_ = "Anna Test";
  std::string ack_comment_ = "Door closed";
  std::vector<AcknowledgeRequest> ack_requests_;
  std::vector<std::optional<std::string>> ack_refusals_;
};

// For a test that opens the platform's own message boxes: should one still be
// open five seconds on, this closes it so that the run cannot hang, and says
// so. It stops with the test, so it never reaches into the next one.
class BoxRescue {
 public:
  BoxRescue() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
          rescued_ = true;
          box->reject();
        }
      }
    });
    timer_.start(5000);
  }
  bool rescued() const { return rescued_; }

 private:
  QTimer timer_;
  bool rescued_ = false;
};

}  // namespace kaldo::testing
