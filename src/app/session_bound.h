// A view's tie to the session it shows (a panel, the desktop alerts): a
// listener from the view's construction to its destruction. Views take what
// they show from what the session pushes; they read its getters only when
// they are built.
#pragma once

#include "logger/logger_session.h"
#include "logger/session_listener.h"

namespace kaldo {

class SessionBound : public SessionListener {
 public:
  SessionBound(const SessionBound&) = delete;
  SessionBound& operator=(const SessionBound&) = delete;

 protected:
  explicit SessionBound(LoggerSession& session) : session_(session) {
    session_.add_listener(*this);
  }
  ~SessionBound() override { session_.remove_listener(*this); }

  LoggerSession& session_;
};

}  // namespace kaldo
