// Any file loads without overflow or runaway allocation, and a file that loads saves back to
// a text that loads into the same grid and table.
#include "forth/WordTypes.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    WordTypeGrid grid;
    PutHeadingAndNumbers(grid);
    WordTypeTable table;
    std::istringstream in(text);
    bool loaded = LoadWordTypes(grid, table, in).ok;
    if (grid.ColCount() < 1 || grid.ColCount() > MaxGridColumns || grid.RowCount() < 1 ||
        grid.RowCount() > MaxGridRows)
        std::abort();

    // The markers read, and the end markers as words, looked up in the table they came from.
    for (int r = 0; r < grid.RowCount() && r < WordTypeCount && grid.ColCount() > 2; ++r) {
        const std::string& begin = grid.Cell(1, r);
        if (auto e = table.FindKeyword(begin); e && e->beginMarker.empty()) std::abort();
        if (auto e = table.FindCommentMarker(grid.Cell(2, r)); e && e->beginMarker.empty()) std::abort();
        table.FindCommentBegin(begin);
        table.FindWordType(begin, r - 20, r);
    }

    if (loaded) {
        std::istringstream again(WordTypesText(grid));
        WordTypeGrid back(1, 1);
        WordTypeTable backTable;
        if (!LoadWordTypes(back, backTable, again) || !(back == grid)) std::abort();
        for (int n = 0; n < WordTypeCount; ++n)
            if (!(backTable.Entry(n) == table.Entry(n))) std::abort();
    }
    return 0;
}
