// A real Mosquitto broker for the tests, on 127.0.0.1: a password file, an
// ACL per logger, a plain listener and a TLS listener with certificates from
// a CA made for the run, and a subscriber that records what arrives.
#pragma once

#include <arpa/inet.h>
#include <mqtt/async_client.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kaldo::testing {

namespace fs = std::filesystem;

inline void run_or_throw(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

// `n` different ports nobody listened on a moment ago (held together while
// they are picked, so that none comes twice).
inline std::vector<int> free_ports(int n) {
  std::vector<int> sockets, ports;
  for (int i = 0; i < n; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    sockets.push_back(s);
    ports.push_back(ntohs(a.sin_port));
  }
  for (const int s : sockets) ::close(s);
  return ports;
}
inline int free_port() { return free_ports(1).front(); }

inline bool port_open(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A CA and a certificate for 127.0.0.1 and localhost signed by it, in `dir`.
inline void make_certificates(const fs::path& dir, const std::string& name) {
  const std::string d = dir.string() + "/" + name;
  run_or_throw(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=" +
      name + "-ca -keyout " + d + "-ca.key -out " + d + "-ca.crt");
  run_or_throw(
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
      " -subj /CN=localhost -keyout " +
      d + "-server.key -out " + d + "-server.csr");
  std::ofstream(d + "-ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  run_or_throw("openssl x509 -req -in " + d + "-server.csr -CA " + d + "-ca.crt -CAkey " + d +
               "-ca.key -CAcreateserial -days 2 -extfile " + d + "-ext.cnf -out " + d +
               "-server.crt");
}

class TestBroker {
 public:
  static constexpr const char* LOGGER_USER = "logger1";
  static constexpr const char* LOGGER_PASSWORD = "s3cret-Pw";
  static constexpr const char* READER_USER = "reader";
  static constexpr const char* READER_PASSWORD = "reader-pw";

  explicit TestBroker(fs::path dir) : TestBroker(std::move(dir), free_ports(3)) {}
  TestBroker(fs::path dir, const std::vector<int>& ports)
      : dir_(std::move(dir)), port_(ports[0]), tls_port_(ports[1]), mtls_port_(ports[2]) {
    fs::create_directories(dir_);
    make_certificates(dir_, "test");
    make_certificates(dir_, "other");
    // A client's certificate from the broker's CA, for the listener that
    // asks for one.
    const std::string d = dir_.string() + "/";
    run_or_throw(
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -subj /CN=logger1 -keyout " +
        d + "client.key -out " + d + "client.csr");
    run_or_throw("openssl x509 -req -in " + d + "client.csr -CA " + d + "test-ca.crt -CAkey " + d +
                 "test-ca.key -CAcreateserial -days 2 -out " + d + "client.crt");
    const std::string pw = (dir_ / "passwd").string();
    run_or_throw(std::string("mosquitto_passwd -b -c ") + pw + " " + LOGGER_USER + " " +
                 LOGGER_PASSWORD);
    run_or_throw(std::string("mosquitto_passwd -b ") + pw + " " + READER_USER + " " +
                 READER_PASSWORD);
    // Each logger writes below its own name only, and Home Assistant's
    // discovery topics; the reader reads everything.
    std::ofstream(dir_ / "acl") << "user reader\ntopic read #\n\n"
                                   "pattern readwrite kaldo8/+/%u/#\n"
                                   "pattern write homeassistant/sensor/+/+/config\n";
    std::ofstream(dir_ / "mosquitto.conf")
        << "user root\npersistence false\nper_listener_settings false\nset_tcp_nodelay true\n"
           // One reader takes fifty loggers here: no cap on what waits for it.
           "max_queued_messages 0\nmax_inflight_messages 0\n"
           "allow_anonymous false\npassword_file "
        << pw << "\nacl_file " << (dir_ / "acl").string() << "\nlog_dest file "
        << (dir_ / "mosquitto.log").string() << "\nlog_type all\n"
        << "listener " << port_ << " 127.0.0.1\n"
        << "listener " << tls_port_ << " 127.0.0.1\n"
        << "cafile " << (dir_ / "test-ca.crt").string() << "\ncertfile "
        << (dir_ / "test-server.crt").string() << "\nkeyfile "
        << (dir_ / "test-server.key").string() << "\n"
        << "listener " << mtls_port_ << " 127.0.0.1\n"
        << "cafile " << (dir_ / "test-ca.crt").string() << "\ncertfile "
        << (dir_ / "test-server.crt").string() << "\nkeyfile "
        << (dir_ / "test-server.key").string() << "\nrequire_certificate true\n";
  }
  ~TestBroker() { stop(); }

  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  // TLS that asks for a client certificate from the broker's CA.
  int mtls_port() const { return mtls_port_; }
  fs::path client_cert() const { return dir_ / "client.crt"; }
  fs::path client_key() const { return dir_ / "client.key"; }
  fs::path ca_file() const { return dir_ / "test-ca.crt"; }
  fs::path other_ca_file() const { return dir_ / "other-ca.crt"; }
  pid_t pid() const { return pid_; }

  void start() {
    if (pid_ > 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Never outlives the test that started it, whatever ends that.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string conf = (dir_ / "mosquitto.conf").string();
      ::execlp("mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (port_open(port_) && port_open(tls_port_) && port_open(mtls_port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream log(dir_ / "mosquitto.log");
    const std::string said((std::istreambuf_iterator<char>(log)), {});
    throw std::runtime_error("mosquitto did not start: " +
                             said.substr(said.size() > 600 ? said.size() - 600 : 0));
  }
  void stop(int signal = SIGTERM) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  fs::path dir_;
  int port_;
  int tls_port_;
  int mtls_port_;
  pid_t pid_ = -1;
};

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
};

// A client of the reader's that subscribes to everything below `filter` and
// keeps what arrives, in order.
class Subscriber {
 public:
  Subscriber(int port, const std::string& filter, const std::string& id = "test-reader")
      : client_("tcp://127.0.0.1:" + std::to_string(port), id) {
    client_.set_message_callback([this](::mqtt::const_message_ptr m) {
      std::lock_guard lock(mutex_);
      got_.push_back({m->get_topic(), m->to_string(), m->is_retained()});
      cv_.notify_all();
    });
    ::mqtt::connect_options o;
    o.set_user_name(TestBroker::READER_USER);
    o.set_password(TestBroker::READER_PASSWORD);
    o.set_clean_session(true);
    client_.connect(o)->wait();
    client_.subscribe(filter, 1)->wait();
  }
  ~Subscriber() {
    try {
      client_.disconnect()->wait_for(std::chrono::seconds(2));
    } catch (...) {
    }
  }

  // Every message so far on `topic` (all with an empty topic).
  std::vector<Received> on(const std::string& topic = "") const {
    std::lock_guard lock(mutex_);
    std::vector<Received> out;
    for (const auto& r : got_)
      if (topic.empty() || r.topic == topic) out.push_back(r);
    return out;
  }
  // Waits until `count` messages have come on `topic`; false after 20 s.
  bool wait_for(const std::string& topic, std::size_t count, double seconds = 20) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      std::size_t n = 0;
      for (const auto& r : got_) n += r.topic == topic;
      return n >= count;
    });
  }

 private:
  ::mqtt::async_client client_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<Received> got_;
};

}  // namespace kaldo::testing
