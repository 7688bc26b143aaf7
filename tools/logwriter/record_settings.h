// The key=value settings of a "record" or "defaults" directive and how they
// fill a record body.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "record_text.h"

namespace kdk::logwriter {

using Settings = std::map<std::string, std::string, std::less<>>;

// Keys that name a body field (feature, status, user, ...), usable also as
// "after.KEY" to say what a tampered body holds.
bool is_body_key(std::string_view key);

// Every key a record takes: the body keys, "after.KEY", and the keys about
// how the line is written and damaged (layout, seq, damage, ...).
bool is_record_key(std::string_view key);

// Fills the defaults that depend on other fields: a capacity moves the
// toolkit version up to the first one that writes capacity fields and sets
// the capacity flag; the capacity issued follows the token count when the
// flag is set.
void complete_capacity_defaults(Settings* settings);

// Points the body fields at the settings' values (fields not set keep the
// body's defaults). The version token is written with its "v" prefix, made
// in `version_token`, which must outlive the body.
void fill_body(const Settings& settings, RecordBody* body, std::string* version_token);

// The settings of the body after tampering: every "after.KEY" replaces KEY;
// without any, the duration grows by an hour.
Settings tampered_settings(const Settings& settings);

}  // namespace kdk::logwriter
