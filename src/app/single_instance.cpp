#include "app/single_instance.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "common/file_error.h"
#include "i18n/i18n.h"  // kaldo::tr: QObject has a tr of its own

#ifdef _WIN32
#include "common/windows_api.h"
#endif

namespace kaldo {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A request older than this was left by a start that ended without taking
// it back (a crash): it must not pop a window up later.
constexpr auto REQUEST_LIFETIME = std::chrono::seconds(30);
// How often a waiting start looks whether its request was taken, and
// whether a closing copy has given its place up meanwhile.
constexpr auto LOOK_EVERY = std::chrono::milliseconds(20);
constexpr auto TRY_PLACE_EVERY = std::chrono::milliseconds(100);
// The running copy's look for requests the watcher did not report, and for
// its lock file, in case somebody removed it.
constexpr int POLL_MS = 1000;

// Where the file system cannot tell, the request counts as still there.
bool still_there(const fs::path& path) {
  std::error_code ec;
  const bool there = fs::exists(path, ec);
  return there || ec;
}

SingleInstance::Start outcome(SingleInstance::Role role,
                              std::optional<LockHolder> holder = std::nullopt,
                              LockResult lock = {}) {
  SingleInstance::Start s;
  s.role = role;
  s.holder = std::move(holder);
  s.lock = std::move(lock);
  return s;
}

}  // namespace

SingleInstance::SingleInstance(fs::path folder, QObject* parent)
    : QObject(parent), folder_(folder), lock_(std::move(folder), std::string(LOCK_NAME)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start(std::chrono::milliseconds answer_within) {
  std::error_code ignored;
  fs::create_directories(folder_, ignored);  // a failure shows in the lock's answer
  LockResult lock = lock_.acquire();
  if (lock.acquired()) {
    _listen();
    return outcome(Role::first, std::nullopt, std::move(lock));
  }
  if (lock.state != LockState::held) return outcome(Role::unknown, std::nullopt, std::move(lock));

  LockHolder holder = *lock.holder;
#ifdef _WIN32
  // Windows lets only the program in front bring a window forward; this
  // start is in front, and it lends that to the running copy.
  AllowSetForegroundWindow(static_cast<DWORD>(holder.pid));
#endif
  const fs::path request =
      folder_ / path_from_utf8(std::string(REQUEST_PREFIX) + std::to_string(this_process().pid));
  if (!(std::ofstream(request, std::ios::binary) << "show\n"))
    return outcome(Role::not_answering, std::move(holder));

  const auto deadline = Clock::now() + answer_within;
  auto next_try = Clock::now() + TRY_PLACE_EVERY;
  while (Clock::now() < deadline) {
    if (!still_there(request)) return outcome(Role::handed_over, std::move(holder));
    std::this_thread::sleep_for(LOOK_EVERY);
    if (Clock::now() >= next_try) {
      next_try += TRY_PLACE_EVERY;
      if (LockResult freed = lock_.acquire(); freed.acquired()) {
        fs::remove(request, ignored);
        _listen();
        return outcome(Role::first, std::nullopt, std::move(freed));
      }
    }
  }
  // Taken back, unless the running copy took it at the last moment.
  if (!fs::remove(request, ignored) && !ignored)
    return outcome(Role::handed_over, std::move(holder));
  return outcome(Role::not_answering, std::move(holder));
}

std::string SingleInstance::refusal_text(std::string_view language, const Start& start) const {
  switch (start.role) {
    case Role::first:
    case Role::handed_over:
      return "";
    case Role::not_answering:
      return kaldo::tr(language, "already_running_no_answer",
                       {{"pid", std::to_string(start.holder ? start.holder->pid : 0)}});
    case Role::unknown:
      break;
  }
  if (start.lock.state == LockState::unreadable)
    return kaldo::tr(language, "instance_foreign_lock", {{"path", path_to_utf8(lock_.path())}});
  return kaldo::tr(language, "instance_check_failed", {{"reason", start.lock.message}});
}

void SingleInstance::_listen() {
  watcher_ = new QFileSystemWatcher(this);
  watcher_->addPath(QString::fromStdString(path_to_utf8(folder_)));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { _take_requests(); });
  poll_ = new QTimer(this);
  poll_->setInterval(POLL_MS);
  connect(poll_, &QTimer::timeout, this, [this] {
    if (lock_.check() == FolderLock::Check::no) lock_.acquire();
    _take_requests();
  });
  poll_->start();
  // Starts that came while this copy was taking its place, answered once the
  // event loop runs: the window is there by then.
  QTimer::singleShot(0, this, [this] { _take_requests(); });
}

void SingleInstance::_take_requests() {
  bool wanted = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_to_utf8(it->path().filename());
    if (!name.starts_with(REQUEST_PREFIX)) continue;
    std::error_code file_ec;
    if (!fs::is_regular_file(it->symlink_status(file_ec))) continue;
    const auto written = fs::last_write_time(it->path(), file_ec);
    const bool fresh = file_ec || fs::file_time_type::clock::now() - written < REQUEST_LIFETIME;
    // Only the copy that removed a request answers it.
    if (fs::remove(it->path(), file_ec) && fresh) wanted = true;
  }
  if (wanted) emit show_requested();
}

}  // namespace kaldo
