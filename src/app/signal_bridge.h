// SIGINT and SIGTERM close the window like its close button, from the event
// loop: the handler itself makes no Qt call.
#pragma once

class QWidget;

namespace kaldo {

// Call once, with the window to close.
void close_on_termination_signals(QWidget* window);

}  // namespace kaldo
