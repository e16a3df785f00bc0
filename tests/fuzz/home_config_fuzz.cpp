// Reads the input as a home-configuration answer: the announcement and the hot-keyword rows.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "search/answers.h"
#include "search/search_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const search::Bytes body(data, data + size);
    const search::HomeConfig config = search::ReadHomeConfig(body);
    for (const search::Row& row : config.rows)
        FuzzCheck(row.size() == 1, "every hot-keyword row has one cell");
    // Each group ends with its divider row, so a list that has rows ends with one.
    FuzzCheck(config.rows.empty() || config.rows.back().front() == search::kDividerRow, "the last row is a divider");
    const search::HomeConfig again = search::ReadHomeConfig(body);
    FuzzCheck(again.announcement == config.announcement && again.rows == config.rows,
              "the same answer reads the same twice");
    return 0;
}
