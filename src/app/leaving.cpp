/*
 * Decides whether an ending would cut off a recording, and builds the questions to ask.
 * leave_question() adds each shown text and its meaning in step, so that answer() can turn the
 * index the prompt returns into a meaning.
 */
#include "app/leaving.h"

#include "i18n/i18n.h"

namespace kaldo {

bool records_instrument(const SessionState& state) {
  return state.logging && state.connection != Connection::demo;
}

LeaveAnswer LeaveQuestion::answer(int index) const {
  if (index < 0 || index >= static_cast<int>(answers.size())) return LeaveAnswer::cancel;
  return answers[static_cast<std::size_t>(index)];
}

LeaveQuestion leave_question(std::string_view language, bool tray) {
  LeaveQuestion q;
  q.request.title = tr(language, "leave_title");
  q.request.body =
      tr(language, "stop_recording_question") + "\n\n" + tr(language, "leave_explained");
  if (tray) {
    q.request.body += " " + tr(language, "leave_tray_note");
    q.request.answers.push_back(tr(language, "leave_minimise"));
    q.answers.push_back(LeaveAnswer::minimise);
  }
  q.request.answers.push_back(tr(language, "leave_stop_close"));
  q.answers.push_back(LeaveAnswer::stop_and_close);
  q.request.answers.push_back(tr(language, "cancel"));
  q.answers.push_back(LeaveAnswer::cancel);
  // Cancel is added last, so its index is 2 with a tray and 1 without.
  q.request.cancel_answer = static_cast<int>(q.answers.size()) - 1;
  // Enter alone never ends the recording.
  q.request.default_answer = tray ? 0 : q.request.cancel_answer;
  return q;
}

ChoiceRequest stop_question(std::string_view language) {
  ChoiceRequest r;
  r.title = tr(language, "stop_title");
  r.body = tr(language, "stop_recording_question") + "\n\n" + tr(language, "stop_explained");
  // The order is tied to STOP_ANSWER, which is 0: Stop has to stay first, and the 1 below is
  // Cancel.
  r.answers = {tr(language, "stop_answer"), tr(language, "cancel")};
  r.default_answer = 1;
  r.cancel_answer = 1;
  return r;
}

}  // namespace kaldo
