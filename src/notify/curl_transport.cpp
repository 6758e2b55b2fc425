// SMTP and HTTPS through libcurl. The server's replies are taken from
// curl's protocol trace (incoming lines only, and the RCPT commands to pair
// a refusal with its address): the login's own lines are never kept.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "notify/transport.h"

namespace kaldo {

namespace {

// Runs curl's process-wide setup a single time, however many transports are made or threads make
// them.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

struct Trace {
  std::string last_reply;            // the server's latest line
  std::string pending_rcpt;          // the address of the RCPT awaiting its reply
  std::vector<std::string> refused;  // recipients answered with 4xx/5xx
  std::string refusal;               // the reply to the first of them
};

// Curl hands over trace data without a terminating null, hence the explicit size. An outgoing RCPT
// is remembered and the next final reply line settles it: RCPT, then "550 no such user", puts that
// address in refused. Curl requires the return value to be 0.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* trace = static_cast<Trace*>(user);
  const std::string text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    // Only RCPT is looked at; AUTH lines carry the password and are dropped.
    if (text.rfind("RCPT TO:<", 0) == 0) {
      const auto end = text.find('>');
      trace->pending_rcpt = end == std::string::npos ? std::string() : text.substr(9, end - 9);
    }
    return 0;
  }
  if (type != CURLINFO_HEADER_IN) return 0;
  // A reply may come as several lines ("250-..."): each is its own call.
  std::string line = trimmed(text);
  if (line.empty()) return 0;
  trace->last_reply = line;
  // A hyphen in fourth place announces more lines, so the address waits for the last one. For a
  // bare three-character code, line[3] is the string's terminating null, which may be read.
  if (!trace->pending_rcpt.empty() && line.size() >= 3 && line[3] != '-') {
    if (line[0] == '4' || line[0] == '5') {
      trace->refused.push_back(trace->pending_rcpt);
      if (trace->refusal.empty()) trace->refusal = line;
    }
    // Cleared after acceptance too, or a later reply, such as the one to DATA, would be charged to
    // this address.
    trace->pending_rcpt.clear();
  }
  return 0;
}

// Read position within a payload owned by the caller; at never passes the payload's size.
struct Upload {
  const std::string* bytes;
  std::size_t at = 0;
};

// Hands curl the next piece. With a 16384-byte buffer, 40000 bytes go out as 16384, 16384 and
// 7232; after that n is 0, which curl takes as the end.
size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, up->bytes->size() - up->at);
  std::memcpy(buffer, up->bytes->data() + up->at, n);
  up->at += n;
  return n;
}

// Keeps the first 300 bytes for the error text but reports the whole block as taken, since a
// smaller count makes curl abort the transfer. With 290 held and 100 arriving, 10 are added and
// 100 returned.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  if (body->size() < 300) body->append(data, std::min(n, 300 - body->size()));
  return n;
}

struct Easy {
  CURL* h = curl_easy_init();
  ~Easy() {
    if (h != nullptr) curl_easy_cleanup(h);
  }
};

// A return of 1 makes curl abort, so setting the flag ends a running transfer with an error code.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

void common_options(CURL* h, const ChannelConfig& c, char* errors) {
  const NotifySettings& s = c.settings;
  if (c.cancel != nullptr) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(c.cancel));
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
  // The 60 seconds cover the whole transfer, including the up to 20 for connecting.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!s.ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, s.ca_file.c_str());
#ifndef _WIN32
    // The extra file beside the system's authorities, not instead of them.
    curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
#endif
  }
}

// Picks the text for a failed send: the server's own 4xx or 5xx line if wanted, then curl's
// detailed message, then its general text for the code. A last reply of 2xx or 3xx is passed over,
// as it does not explain the failure. The caller must zero errors first, because an empty buffer
// means that curl wrote nothing.
std::string reason(CURLcode code, const char* errors, const Trace& trace, bool prefer_reply) {
  if (prefer_reply && !trace.last_reply.empty() &&
      (trace.last_reply[0] == '4' || trace.last_reply[0] == '5'))
    return trace.last_reply;
  std::string r = errors[0] != '\0' ? trimmed(errors) : curl_easy_strerror(code);
  return r;
}

class CurlTransport final : public Transport {
 public:
  CurlTransport() { global_init(); }

  SendResult send(const OutgoingMessage& m, const ChannelConfig& c) override {
    return m.channel == Channel::mail ? send_mail(m, c) : send_webhook(m, c);
  }

 private:
  static SendResult send_mail(const OutgoingMessage& m, const ChannelConfig& c) {
    const NotifySettings& s = c.settings;
    Easy e;
    if (e.h == nullptr) return {SendResult::Kind::retry, "curl_easy_init failed", {}};
    char errors[CURL_ERROR_SIZE] = {};
    Trace trace;
    common_options(e.h, c, errors);
    const std::string url = std::string(s.security == MailSecurity::tls ? "smtps://" : "smtp://") +
                            s.smtp_host + ":" + std::to_string(s.smtp_port);
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(e.h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!s.smtp_user.empty()) {
      curl_easy_setopt(e.h, CURLOPT_USERNAME, s.smtp_user.c_str());
      curl_easy_setopt(e.h, CURLOPT_PASSWORD, c.password.c_str());
    }
    const std::string from = "<" + s.sender + ">";
    curl_easy_setopt(e.h, CURLOPT_MAIL_FROM, from.c_str());
    curl_slist* rcpt = nullptr;
    for (const std::string& r : m.to) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
    // Curl keeps only the pointer to the list, so the list must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt_list(rcpt,
                                                                          curl_slist_free_all);
    curl_easy_setopt(e.h, CURLOPT_MAIL_RCPT, rcpt);
    // A refused address must not hold the message back from the others.
    // (curl before 8.2 spells it with three Ls; later ones keep that name.)
    curl_easy_setopt(e.h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    Upload up{&m.payload};
    curl_easy_setopt(e.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e.h, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(e.h, CURLOPT_READDATA, &up);
    curl_easy_setopt(e.h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m.payload.size()));
    // Without VERBOSE curl does not call on_debug, and refusals would go unnoticed.
    curl_easy_setopt(e.h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e.h, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(e.h, CURLOPT_DEBUGDATA, &trace);

    const CURLcode code = curl_easy_perform(e.h);
    SendResult r;
    if (code == CURLE_OK) {
      r.kind = SendResult::Kind::sent;
      // A partly refused mail still counts as sent: with one of three recipients refused, reply
      // holds that refusal and refused the one address.
      r.reply = trace.refused.empty() ? trace.last_reply : trace.refusal;
      r.refused = trace.refused;
      // ALLOWFAILS lets curl end well when every recipient was refused.
      if (!m.to.empty() && r.refused.size() >= m.to.size()) {
        r.kind = SendResult::Kind::retry;
      }
      return r;
    }
    // A refused login is told apart; timeouts, cancellation and the other curl errors all end as
    // retry.
    r.kind = code == CURLE_LOGIN_DENIED ? SendResult::Kind::auth_failed : SendResult::Kind::retry;
    r.reply = reason(code, errors, trace, true);
    r.refused = trace.refused;
    return r;
  }

  static SendResult send_webhook(const OutgoingMessage& m, const ChannelConfig& c) {
    const NotifySettings& s = c.settings;
    Easy e;
    if (e.h == nullptr) return {SendResult::Kind::retry, "curl_easy_init failed", {}};
    char errors[CURL_ERROR_SIZE] = {};
    common_options(e.h, c, errors);
    curl_easy_setopt(e.h, CURLOPT_URL, s.webhook_url.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are not followed, so a 3xx answer ends below as a failure.
    curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                            curl_slist_free_all);
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e.h, CURLOPT_USERAGENT, "KALDO8-PC-Logger");
    // Curl does not copy this data, so m.payload has to stay unchanged through the transfer.
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, m.payload.c_str());
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m.payload.size()));
    std::string body;
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(e.h);
    SendResult r;
    if (code != CURLE_OK) {
      // A failed transfer and a status outside 200 to 299 leave kind at SendResult's default.
      r.reply = reason(code, errors, Trace{}, false);
      return r;
    }
    long status = 0;
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) {
      r.kind = SendResult::Kind::sent;
      r.reply = "HTTP " + std::to_string(status);
      return r;
    }
    // Only the first line of the body is quoted: status 404 with a body starting "no such hook"
    // gives "HTTP 404: no such hook".
    std::string first = body.substr(0, body.find('\n'));
    r.reply = "HTTP " + std::to_string(status) + (first.empty() ? "" : ": " + trimmed(first));
    return r;
  }
};

}  // namespace

std::unique_ptr<Transport> curl_transport() { return std::make_unique<CurlTransport>(); }

}  // namespace kaldo
