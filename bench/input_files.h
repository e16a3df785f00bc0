#pragma once

#include <string>

namespace bench {

// The named input from the folder in QUVARIN_BENCH_INPUTS (what the peers read too), or, when
// that is not set, the same bytes generated here.
const std::string& InputFile(const std::string& name);

} // namespace bench
