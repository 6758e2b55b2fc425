#include "mqtt/mqtt_publisher.h"

#include <mqtt/async_client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <set>

#include "common/file_error.h"
#include "mqtt/backlog.h"
#include "mqtt/forward_position.h"
#include "mqtt/payloads.h"

namespace kaldo::mqtt {

namespace fs = std::filesystem;

namespace {

// Messages handed to the client before the first is acknowledged: enough to
// fill the loopback while a day is replayed, few enough that a crash sends
// little twice.
constexpr std::size_t WINDOW = 64;
constexpr int QOS = 1;

const char* fault_text(TopicNameFault f) {
  switch (f) {
    case TopicNameFault::none:
      return "";
    case TopicNameFault::empty:
      return "is empty";
    case TopicNameFault::too_long:
      return "is longer than 100 bytes";
    case TopicNameFault::wildcard:
      return "holds a wildcard (# or +)";
    case TopicNameFault::space:
      return "holds a space";
    case TopicNameFault::slash:
      return "holds a /";
    case TopicNameFault::control:
      return "holds a control character";
    case TopicNameFault::dollar:
      return "begins with $";
  }
  return "";
}

std::string client_id(const MqttSettings& m, const std::string& site) {
  std::string id = "kaldo8-";
  for (const char c : site + "-" + m.logger_name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    id += plain ? c : '_';
  }
  return id.substr(0, 64);
}

std::string target_of(const PublisherOptions& o) {
  return broker_uri(o.mqtt) + "/" + o.mqtt.topic_prefix + "/" + o.site + "/" + o.mqtt.logger_name +
         " " + path_to_utf8(o.data_dir);
}

// The broker's answer to a refused MQTT 3.1.1 connection.
const char* connack_text(int code) {
  switch (code) {
    case 1:
      return "unacceptable protocol version";
    case 2:
      return "identifier rejected";
    case 3:
      return "server unavailable";
    case 4:
      return "bad user name or password";
    case 5:
      return "not authorized";
    default:
      return "";
  }
}

// The reason a failed operation gives, with the broker's own where it sent
// one ("CONNACK return code: not authorized").
std::string reason(const ::mqtt::exception& e) {
  std::string text = e.get_message();
  if (text.empty()) text = e.get_error_str();
  // MQTT 5 refusals come as the return code (Paho 1.2), later ones as the
  // reason code.
  const int code = e.get_reason_code() != 0 ? e.get_reason_code() : e.get_return_code();
  std::string why = code >= 0x80 ? ::mqtt::exception::reason_code_str(code) : "";
  if (why.empty() && text.find("CONNACK") != std::string::npos) why = connack_text(code);
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  if (!why.empty()) text += (text.empty() ? "" : ": ") + why;
  return text.empty() ? std::string(e.what()) : text;
}

::mqtt::connect_options connect_options(const MqttSettings& m, const Topics& topics,
                                        const std::optional<std::string>& password,
                                        int timeout_seconds, int keep_alive, bool with_will) {
  ::mqtt::connect_options c;
  c.set_mqtt_version(m.protocol == 5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1);
  if (m.protocol == 5) {
    c.set_clean_start(true);
  } else {
    c.set_clean_session(true);
  }
  c.set_automatic_reconnect(false);
  c.set_connect_timeout(timeout_seconds);
  c.set_keep_alive_interval(keep_alive);
  c.set_max_inflight(65535);
  if (!m.user.empty()) c.set_user_name(m.user);
  if (password) c.set_password(*password);
  if (with_will)
    c.set_will(::mqtt::will_options(topics.availability(), std::string(OFFLINE), QOS, true));
  if (m.tls) {
    ::mqtt::ssl_options ssl;
    // The broker's certificate and its name are always checked: against
    // one CA file when given, else the system's store.
    ssl.set_enable_server_cert_auth(true);
    ssl.set_verify(true);
    if (!m.ca_file.empty()) ssl.set_trust_store(m.ca_file);
    if (!m.client_cert.empty()) ssl.set_key_store(m.client_cert);
    if (!m.client_key.empty()) ssl.set_private_key(m.client_key);
    c.set_ssl(std::move(ssl));
  }
  return c;
}

std::unique_ptr<::mqtt::async_client> make_client(const MqttSettings& m, const std::string& site) {
  return std::make_unique<::mqtt::async_client>(
      broker_uri(m), client_id(m, site),
      ::mqtt::create_options(m.protocol == 5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1), nullptr);
}

// A failed step of the connection; the text is the status's error.
struct Broken {
  std::string why;
};

}  // namespace

std::optional<std::string> settings_fault(const MqttSettings& m, const std::string& site) {
  if (m.host.empty()) return "no broker host";
  if (m.port < 1 || m.port > 65535) return "the broker port is not 1 to 65535";
  if (const auto f = topic_prefix_fault(m.topic_prefix); f != TopicNameFault::none)
    return std::string("the topic prefix ") + fault_text(f);
  if (const auto f = topic_level_fault(site); f != TopicNameFault::none)
    return std::string("the site name ") + fault_text(f);
  if (const auto f = topic_level_fault(m.logger_name); f != TopicNameFault::none)
    return std::string("the logger name ") + fault_text(f);
  if (m.client_cert.empty() != m.client_key.empty())
    return "a client certificate needs its key, and a key its certificate";
  return std::nullopt;
}

struct MqttPublisher::Worker {
  explicit Worker(PublisherOptions o)
      : options(std::move(o)),
        topics(options.mqtt.topic_prefix, options.site, options.mqtt.logger_name) {
    if (options.position_file.empty()) options.position_file = position_file();
    session_folder = options.data_dir;
  }

  PublisherOptions options;
  Topics topics;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool woken = false;
  std::optional<fs::path> new_folder;
  fs::path session_folder;  // the folder the session writes to, as last told
  PublisherStatus shown;
  // Publication rounds finished and the files' state each began with.
  std::uint64_t rounds = 0;
  std::uint64_t wakes = 0;
  std::condition_variable round_done;
  bool caught_up = false;

  // Thread-only from here on.
  std::unique_ptr<::mqtt::async_client> client;
  ForwardPosition acked;
  BacklogReader files;         // remembers where each day file was read up to
  std::set<int> announced;     // probes whose discovery went out on this connection
  std::string position_fault;  // the last save of the position failed: why

  void set_status(PublisherStatus s) {
    {
      std::lock_guard lock(mutex);
      if (s == shown) return;
      shown = s;
    }
    if (options.on_status) options.on_status(s);
  }
  void set_state(PublisherStatus::State state, int backlog = 0) {
    PublisherStatus s = current();
    s.state = state;
    s.backlog = backlog;
    // A good connection clears the broker's errors, not the position's.
    if (state == PublisherStatus::State::connected || state == PublisherStatus::State::replaying)
      s.error = position_fault;
    set_status(s);
  }
  void set_error(const std::string& error) {
    PublisherStatus s = current();
    s.state = PublisherStatus::State::connecting;
    s.backlog = 0;
    s.error = error;
    set_status(s);
  }
  PublisherStatus current() const {
    std::lock_guard lock(mutex);
    return shown;
  }

  // Waits for a wake-up or `seconds`; false once asked to stop.
  bool pause(double seconds) {
    std::unique_lock lock(mutex);
    wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop || woken; });
    woken = false;
    return !stop;
  }
  bool stopping() const {
    std::lock_guard lock(mutex);
    return stop;
  }

  // Waits for a token in slices, so that a close is never held up for long.
  void await(const ::mqtt::token_ptr& token, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    try {
      while (!token->wait_for(std::chrono::milliseconds(100))) {
        if (stopping()) throw Broken{"closed"};
        if (std::chrono::steady_clock::now() > deadline) throw Broken{"no answer from the broker"};
      }
    } catch (const ::mqtt::exception& e) {
      throw Broken{reason(e)};
    }
  }

  ::mqtt::delivery_token_ptr send(const std::string& topic, const std::string& body,
                                  bool retained) {
    if (!client->is_connected()) throw Broken{"connection lost"};
    try {
      return client->publish(topic, body.data(), body.size(), QOS, retained);
    } catch (const ::mqtt::exception& e) {
      throw Broken{reason(e)};
    }
  }

  void save(const ForwardPosition& p) {
    try {
      save_position(options.position_file, p);
      if (!position_fault.empty()) {
        position_fault.clear();
        PublisherStatus s = current();
        s.error.clear();
        set_status(s);
      }
    } catch (const FileError& e) {
      // The rows are out; only a restart would send them again. Publishing
      // goes on, the status tells.
      position_fault = std::string("position not saved: ") + e.what();
      PublisherStatus s = current();
      s.error = position_fault;
      set_status(s);
    }
  }

  void connect() {
    if (!client) client = make_client(options.mqtt, options.site);
    const auto password = options.password ? options.password() : std::nullopt;
    try {
      await(client->connect(connect_options(options.mqtt, topics, password,
                                            options.connect_timeout_seconds,
                                            options.keep_alive_seconds, true)),
            options.connect_timeout_seconds + 5.0);
    } catch (const ::mqtt::exception& e) {
      throw Broken{reason(e)};
    }
    announced.clear();
    await(send(topics.availability(), ONLINE, true), 10);
  }

  void drop_connection() {
    if (client && client->is_connected()) {
      try {
        client->disconnect(0)->wait_for(std::chrono::milliseconds(500));
      } catch (...) {
      }
    }
  }

  // `moved`: the session changed to this folder while running; its rows
  // there may already be written, so the day is taken from its first row
  // (a duplicate, never a gap).
  ForwardPosition starting_position(const fs::path& folder, bool moved = false) {
    const std::string target = target_of(options);
    PositionReading reading;
    if (auto p = load_position(options.position_file, &reading); p && p->target == target)
      return *p;
    ForwardPosition start;
    if (reading == PositionReading::damaged || moved) {
      // Unreadable: today's rows again from the first (receivers take a
      // duplicate, never a gap).
      start = {target, local_date(local_now()), 0, 0};
    } else {
      start = end_of_files(folder, options.file_prefix, local_date(local_now()), target);
    }
    save(start);
    return start;
  }

  // Publishes what the files hold beyond the acknowledged position.
  // Returns how many rows and events went out.
  std::size_t publish_backlog(bool replay) {
    auto items = files.read(options.data_dir, options.file_prefix, acked);
    if (items.empty()) return 0;
    if (replay) set_state(PublisherStatus::State::replaying, static_cast<int>(items.size()));
    struct InFlight {
      ::mqtt::delivery_token_ptr token;
      std::optional<ForwardPosition> after;
    };
    std::deque<InFlight> flight;
    std::size_t since_save = 0;
    const auto settle_front = [&] {
      await(flight.front().token, 30);
      if (flight.front().after) {
        acked = *flight.front().after;
        ++since_save;
      }
      flight.pop_front();
      if (since_save > 0 && (flight.empty() || since_save >= WINDOW)) {
        save(acked);
        since_save = 0;
      }
    };
    const Sample* last_row = nullptr;
    for (const Outgoing& item : items) {
      const bool reading = item.kind == Outgoing::Kind::reading;
      const std::string body =
          reading ? reading_json(item.row, replay) : event_json(item.event, replay);
      flight.push_back(
          {send(reading ? topics.reading() : topics.event(), body, false), item.after});
      if (reading) last_row = &item.row;
      if (flight.size() >= WINDOW) settle_front();
    }
    // Each probe's newest state, retained, once per round.
    if (last_row != nullptr) {
      for (int i = 0; i < MAX_PROBES; ++i) {
        flight.push_back({send(topics.probe(i), probe_json(*last_row, i), true), std::nullopt});
        if (options.mqtt.ha_discovery && last_row->present_at(static_cast<std::size_t>(i)) &&
            announced.insert(i).second) {
          const auto d = discovery(topics, options.site, options.mqtt.logger_name, i);
          flight.push_back({send(d.topic, d.body, true), std::nullopt});
        }
      }
    }
    while (!flight.empty()) settle_front();
    return items.size();
  }

  void run() {
    if (const auto fault = settings_fault(options.mqtt, options.site)) {
      PublisherStatus s;
      s.state = PublisherStatus::State::refused;
      s.error = *fault;
      set_status(s);
      return;
    }
    try {
      client = make_client(options.mqtt, options.site);
    } catch (const ::mqtt::exception& e) {
      PublisherStatus s;
      s.state = PublisherStatus::State::refused;
      s.error = reason(e);
      set_status(s);
      return;
    }
    acked = starting_position(options.data_dir);
    double retry = options.retry_first;
    bool connected = false;
    bool live = false;  // caught up on this connection: new rows go out as live
    std::uint64_t scanned_wakes = 0;
    auto last_scan = std::chrono::steady_clock::now();
    while (!stopping()) {
      if (auto folder = take_new_folder()) {
        options.data_dir = *folder;
        acked = starting_position(*folder, true);
      }
      std::uint64_t wake_count;
      {
        std::lock_guard lock(mutex);
        wake_count = wakes;
      }
      try {
        if (!connected) {
          set_state(PublisherStatus::State::connecting);
          connect();
          connected = true;
          live = false;
          retry = options.retry_first;
        }
        if (!client->is_connected()) throw Broken{"connection lost"};
        // The files are read again when the session wrote, after a
        // connection, and now and then (rows written by an earlier run
        // while this one waited).
        const auto now = std::chrono::steady_clock::now();
        if (!live || wake_count != scanned_wakes || now - last_scan > std::chrono::seconds(30)) {
          publish_backlog(!live);
          scanned_wakes = wake_count;
          last_scan = now;
        }
        live = true;
        set_state(PublisherStatus::State::connected);
        {
          std::lock_guard lock(mutex);
          ++rounds;
          caught_up = wakes == wake_count;
        }
        round_done.notify_all();
        pause(2.0);
      } catch (const Broken& b) {
        {
          std::lock_guard lock(mutex);
          caught_up = false;
        }
        if (stopping()) break;
        connected = false;
        live = false;
        drop_connection();
        set_error(b.why);
        pause(retry);
        retry = std::min(retry * 2, options.retry_last);
      }
    }
    close(connected);
  }

  std::optional<fs::path> take_new_folder() {
    std::lock_guard lock(mutex);
    auto f = std::move(new_folder);
    new_folder.reset();
    return f;
  }

  void close(bool connected) {
    if (connected && client && client->is_connected()) {
      try {
        client->publish(topics.availability(), OFFLINE, std::strlen(OFFLINE), QOS, true)
            ->wait_for(std::chrono::seconds(1));
        client->disconnect(1000)->wait_for(std::chrono::seconds(1));
      } catch (...) {
        // The broker is gone: the last will says it.
      }
    }
    PublisherStatus s = current();
    s.state = PublisherStatus::State::stopped;
    s.backlog = 0;
    set_status(s);
  }

  void poke() {
    {
      std::lock_guard lock(mutex);
      woken = true;
      ++wakes;
      caught_up = false;
    }
    wake.notify_all();
  }
};

MqttPublisher::MqttPublisher(PublisherOptions options)
    : worker_(std::make_shared<Worker>(std::move(options))) {
  thread_ = std::thread([w = worker_] { w->run(); });
}

MqttPublisher::~MqttPublisher() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->wake.notify_all();
  thread_.join();
}

void MqttPublisher::row_written(const Sample&, const fs::path& file) {
  const fs::path folder = file.parent_path();
  {
    std::lock_guard lock(worker_->mutex);
    // The session's folder changed under us (change_folder).
    std::error_code ec;
    if (!folder.empty() && folder != worker_->session_folder &&
        !fs::equivalent(folder, worker_->session_folder, ec)) {
      worker_->session_folder = folder;
      worker_->new_folder = folder;
    }
  }
  worker_->poke();
}

void MqttPublisher::alarm_changed(const AlarmChange&) { worker_->poke(); }

void MqttPublisher::state_changed(const SessionState&) { worker_->poke(); }

void MqttPublisher::set_data_dir(const fs::path& folder) {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->session_folder = folder;
    worker_->new_folder = folder;
  }
  worker_->poke();
}

PublisherStatus MqttPublisher::status() const { return worker_->current(); }

std::string MqttPublisher::target_for(const PublisherOptions& options) {
  return target_of(options);
}

bool MqttPublisher::wait_caught_up(double seconds) {
  std::unique_lock lock(worker_->mutex);
  const std::uint64_t wanted = worker_->wakes;
  worker_->woken = true;
  worker_->wake.notify_all();
  const std::uint64_t start_rounds = worker_->rounds;
  return worker_->round_done.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    return worker_->rounds > start_rounds && worker_->caught_up && worker_->wakes == wanted;
  });
}

std::optional<std::string> test_connection(const MqttSettings& mqtt, const std::string& site,
                                           const std::optional<std::string>& password,
                                           int timeout_seconds) {
  if (auto fault = settings_fault(mqtt, site)) return fault;
  try {
    auto client = make_client(mqtt, site + "-test");
    const Topics topics(mqtt.topic_prefix, site, mqtt.logger_name);
    // No will: the test's end must not say the logger went offline.
    const auto options = connect_options(mqtt, topics, password, timeout_seconds, 20, false);
    if (!client->connect(options)->wait_for(std::chrono::seconds(timeout_seconds + 5)))
      return "no answer from the broker";
    client->disconnect(1000)->wait_for(std::chrono::seconds(2));
    return std::nullopt;
  } catch (const ::mqtt::exception& e) {
    return reason(e);
  }
}

}  // namespace kaldo::mqtt
