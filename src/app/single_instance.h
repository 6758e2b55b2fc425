// One running copy per user. The copy that runs holds a lock in the user's
// settings folder; a later start leaves a request file beside it, the running
// copy takes the request away and shows its window, and the later start ends.
// Files only, so that nothing beyond Qt Core is needed.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/folder_lock.h"

class QFileSystemWatcher;
class QTimer;

namespace kaldo {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr std::string_view LOCK_NAME = ".kaldo8.instance.lock";
  // A request is "<REQUEST_PREFIX><pid>"; one per later start.
  static constexpr std::string_view REQUEST_PREFIX = ".kaldo8.show.";

  // One copy per `folder`: the user's settings folder, so one per user (and
  // tests with folders of their own run side by side). Touches nothing yet.
  explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
  ~SingleInstance() override;  // gives the place up

  enum class Role {
    first,          // this copy runs; show_requested() follows later starts
    handed_over,    // the running copy took the request to show itself: end
    not_answering,  // a copy runs but did not take the request in time: end
    unknown,        // cannot tell whether a copy runs: end, and say why
  };
  struct Start {
    Role role = Role::unknown;
    // handed_over, not_answering: the running copy.
    std::optional<LockHolder> holder;
    // What the lock found. first: lock.holder is the copy that ended without
    // closing, when its place was taken over. unknown: an unreadable file
    // or an unusable folder.
    LockResult lock;
  };

  // Takes the place of the running copy, or asks the copy that has it to
  // show itself and waits at most `answer_within` for it to take the
  // request. A copy that is just closing gives its place up meanwhile: this
  // one then becomes the first. Makes the folder when it is missing.
  Start start(std::chrono::milliseconds answer_within = std::chrono::seconds(5));

  // What a start that ends without a word from the running copy tells the
  // user, in `language`: not_answering, `already_running_no_answer`;
  // unknown, `instance_foreign_lock` naming the file or
  // `instance_check_failed` with the system's message. Empty for first and
  // handed_over.
  std::string refusal_text(std::string_view language, const Start& start) const;

 signals:
  // A later start asked to see this copy (first only): bring the window to
  // the front, restored from the tray.
  void show_requested();

 private:
  void _listen();
  void _take_requests();

  std::filesystem::path folder_;
  FolderLock lock_;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* poll_ = nullptr;
};

}  // namespace kaldo
