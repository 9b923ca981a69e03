// The one way a broken invariant ends the process: standard output is
// flushed (so that no line already written is lost), one line
// "internal error: WHAT" goes to standard error, and the process aborts.
#pragma once

#include <string>

[[noreturn]] void internalError(const std::string& what);
