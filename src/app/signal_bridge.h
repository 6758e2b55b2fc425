// SIGINT and SIGTERM end the program in order, from the event loop and
// without the close button's question: the handler itself makes no Qt call.
#pragma once

#include <functional>

class QObject;

namespace kaldo {

// Call once: `close` runs in the event loop of `context`, which it lives
// with.
void close_on_termination_signals(QObject* context, std::function<void()> close);

}  // namespace kaldo
