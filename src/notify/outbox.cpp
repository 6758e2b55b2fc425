#include "notify/outbox.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_error.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace fs = std::filesystem;

std::string outbox_file_text(const OutgoingMessage& m) {
  nlohmann::ordered_json j;
  j["id"] = m.id;
  j["channel"] = m.channel == Channel::mail ? "mail" : "webhook";
  j["to"] = m.to;
  j["summary"] = m.summary;
  j["created"] = m.created;
  j["attempts"] = m.attempts;
  j["next_attempt"] = m.next_attempt;
  j["last_error"] = m.last_error;
  j["payload"] = m.payload;
  return j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<OutgoingMessage> outbox_message_from(const std::string& text) {
  try {
    const auto j = nlohmann::json::parse(text);
    OutgoingMessage m;
    m.id = j.at("id").get<std::string>();
    const std::string channel = j.at("channel").get<std::string>();
    if (channel != "mail" && channel != "webhook") return std::nullopt;
    m.channel = channel == "mail" ? Channel::mail : Channel::webhook;
    m.to = j.at("to").get<std::vector<std::string>>();
    m.summary = j.at("summary").get<std::string>();
    m.created = j.at("created").get<double>();
    m.attempts = j.at("attempts").get<int>();
    m.next_attempt = j.at("next_attempt").get<double>();
    m.last_error = j.at("last_error").get<std::string>();
    m.payload = j.at("payload").get<std::string>();
    if (m.id.empty() || m.id.find_first_of("/\\.") != std::string::npos) return std::nullopt;
    return m;
  } catch (...) {
    return std::nullopt;
  }
}

Outbox::Outbox(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) throw FileError(ec, folder_);
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const fs::path& p = entry.path();
    if (p.extension() == ".tmp") {
      fs::remove(p, ec);  // a write that never finished; its message was never queued
      continue;
    }
    if (p.extension() != ".msg") continue;
    std::optional<OutgoingMessage> m;
    if (const auto bytes = file_ops::read_whole(p))
      m = outbox_message_from(std::string(bytes->data.get(), bytes->size));
    if (m && p.stem().string() == m->id) {
      messages_[m->id] = std::move(*m);
    } else {
      fs::path aside = p;
      aside += ".damaged";
      fs::rename(p, aside, ec);
      damaged_.push_back(aside);
    }
  }
}

fs::path Outbox::file_of(const std::string& id) const { return folder_ / (id + ".msg"); }

void Outbox::write(const OutgoingMessage& m) const {
  fs::path tmp = folder_ / (m.id + ".tmp");
  write_atomically(file_of(m.id), tmp, outbox_file_text(m));
}

bool Outbox::add(OutgoingMessage m) {
  std::lock_guard lock(mutex_);
  if (messages_.size() >= CAPACITY) return false;
  // Microseconds since the epoch, then a counter: names sort by making, also
  // across runs and a clock that stands still.
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  char id[48];
  do {
    std::snprintf(id, sizeof id, "%017lld-%06llu", static_cast<long long>(us), ++counter_);
  } while (messages_.count(id) != 0);
  m.id = id;
  write(m);
  messages_[m.id] = std::move(m);
  return true;
}

std::optional<OutgoingMessage> Outbox::next_due(double now, std::optional<Channel> channel) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, m] : messages_)
    if ((!channel || m.channel == *channel) && m.next_attempt <= now) return m;
  return std::nullopt;
}

std::optional<double> Outbox::earliest(std::optional<Channel> channel) const {
  std::lock_guard lock(mutex_);
  std::optional<double> out;
  for (const auto& [id, m] : messages_)
    if (!channel || m.channel == *channel)
      out = out ? std::min(*out, m.next_attempt) : m.next_attempt;
  return out;
}

void Outbox::update(const OutgoingMessage& m) {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(m.id);
  if (it == messages_.end()) return;
  // Memory first: a file that cannot be rewritten must not make the message
  // due again at once (and the server asked again and again).
  it->second = m;
  write(m);
}

void Outbox::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  // Sent: gone from memory whatever the disk says, or it would be sent again
  // at once; a file left behind is sent once more after a restart at worst.
  messages_.erase(id);
  std::error_code ec;
  fs::remove(file_of(id), ec);
  if (ec) throw FileError(ec, file_of(id));
}

void Outbox::make_due(Channel channel, double now) {
  std::lock_guard lock(mutex_);
  for (auto& [id, m] : messages_)
    if (m.channel == channel && m.next_attempt > now) {
      m.next_attempt = now;
      // Memory only: the file keeps the later time, which after a restart
      // delays the message at most by its back-off.
    }
}

std::size_t Outbox::size() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

std::vector<OutgoingMessage> Outbox::messages() const {
  std::lock_guard lock(mutex_);
  std::vector<OutgoingMessage> out;
  for (const auto& [id, m] : messages_) out.push_back(m);
  return out;
}

}  // namespace kaldo
