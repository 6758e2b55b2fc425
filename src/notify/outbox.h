// Messages waiting to leave, one file each in a folder of the settings
// folder, so that a network outage, a refusal or a restart delays a message
// and never loses it: a message is written (synced, renamed into place)
// before anyone is told it is queued, and its file goes only once a server
// has taken it. Bounded: a full outbox refuses new messages and says so.
// Thread-safe: the session adds, the sender's thread takes and removes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kaldo {

enum class Channel { mail, webhook };

struct OutgoingMessage {
  std::string id;  // given by the outbox; orders messages by their making
  Channel channel = Channel::mail;
  std::vector<std::string> to;  // mail: the envelope's recipients
  std::string payload;          // mail: the whole message; webhook: the JSON
  std::string summary;          // its subject, for the event list and the dialog
  double created = 0.0;         // POSIX seconds
  int attempts = 0;
  double next_attempt = 0.0;  // POSIX seconds; not before
  std::string last_error;     // the server's reply to the latest attempt

  bool operator==(const OutgoingMessage&) const = default;
};

class Outbox {
 public:
  static constexpr std::size_t CAPACITY = 1000;

  // Reads the messages left in `folder` (creating it when missing). A file
  // that does not read as a message is renamed to "<name>.damaged" and named
  // in damaged(); a half-written temporary file is removed.
  explicit Outbox(std::filesystem::path folder);

  // Writes the message; its id is given here. False when the outbox is full
  // (nothing written). Throws FileError when it cannot be written.
  bool add(OutgoingMessage message);
  // The oldest message due at `now` (of `channel` when given), or nothing.
  std::optional<OutgoingMessage> next_due(double now,
                                          std::optional<Channel> channel = std::nullopt) const;
  // When the next message is due, or nothing when the outbox is empty.
  std::optional<double> earliest(std::optional<Channel> channel = std::nullopt) const;
  // Rewrites a message after an attempt; throws FileError (the outbox
  // holds the new values anyway, so its back-off holds for this run).
  void update(const OutgoingMessage& message);
  // The message was sent: gone from the outbox. Throws FileError when its
  // file cannot be removed (it would then be sent once more after a restart).
  void remove(const std::string& id);
  // Every message of `channel` due now (a changed password: try again).
  void make_due(Channel channel, double now);

  std::size_t size() const;
  std::vector<OutgoingMessage> messages() const;
  const std::vector<std::filesystem::path>& damaged() const { return damaged_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path file_of(const std::string& id) const;
  void write(const OutgoingMessage& message) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::map<std::string, OutgoingMessage> messages_;
  std::vector<std::filesystem::path> damaged_;
  unsigned long long counter_ = 0;
};

// The text of a message file, and back (nothing for a file that is not one).
std::string outbox_file_text(const OutgoingMessage& message);
std::optional<OutgoingMessage> outbox_message_from(const std::string& text);

}  // namespace kaldo
