// Turns a log description into the bytes of a usage log: every line written
// and signed as the licence server would, then damaged as the description asks.
#pragma once

#include <string>
#include <vector>

#include "description.h"

namespace kdk::logwriter {

// Fills `log` with the whole file. Returns false and fills `err` (naming the
// description line) on an unknown directive, key or damage, or a bad number.
bool compose_log(const std::vector<Directive>& directives, std::string* log, std::string* err);

}  // namespace kdk::logwriter
