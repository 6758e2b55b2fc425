// What closing the window or stopping asks while an instrument is logged:
// the questions, in the session's language, and what their answers mean.
#pragma once

#include <string_view>
#include <vector>

#include "app/prompts.h"
#include "logger/session_listener.h"

namespace kaldo {

// Logging an instrument, connected or lost: what a close or a stop would
// end. Demo readings and a stopped log lose nothing.
bool records_instrument(const SessionState& state);

enum class LeaveAnswer { minimise, stop_and_close, cancel };

struct LeaveQuestion {
  ChoiceRequest request;
  std::vector<LeaveAnswer> answers;  // what each of the request's answers means
  // An index the box did not offer counts as cancelled.
  LeaveAnswer answer(int index) const;
};

// With a tray, minimising to it is offered first and is the default; without
// one, stopping and closing, with Cancel the default.
LeaveQuestion leave_question(std::string_view language, bool tray);

// "Stop recording?": Stop (STOP_ANSWER) or Cancel, the default.
ChoiceRequest stop_question(std::string_view language);
inline constexpr int STOP_ANSWER = 0;

}  // namespace kaldo
