// The C++ twin of docs/report_json_rows.py, for the end-to-end tests: the
// report's "days", "hours" and "months" stretches back into one object per
// day ("daily"), per clock hour of use ("hourly_peak") and per month
// ("monthly"), and each pool of
// one key given its key's figures, so that a case's figures worked out by
// hand compare with them. The two converters are tested
// against each other on every case's report.
#pragma once

#include <nlohmann/json.hpp>

namespace kdk::e2e {

// `report` with each pool of one key given its key's figures, and every
// object that has "days" and "hours" given "daily" and "hourly_peak" in
// their place, as the Python converter writes it.
nlohmann::json with_rows(const nlohmann::json& report);

}  // namespace kdk::e2e
