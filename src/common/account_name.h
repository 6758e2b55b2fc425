// Who is signed in to the operating system: the account the audit trail
// names for each change.
#pragma once

#include <string>

namespace kaldo {

// The account's name (UTF-8): on Windows USERNAME, elsewhere the account
// entry of the effective user, else USER or LOGNAME; "?" when nothing names it.
std::string account_name();

}  // namespace kaldo
