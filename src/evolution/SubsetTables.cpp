#include "evolution/SubsetTables.h"

#include <cstddef>
#include <cstdint>

#include "util/Console.h"
#include "util/tools.h"

SubsetTables::SubsetTables(unsigned n)
{
    Console::Info("DataHolder: Generating number of subsets by sizes...\n");
    const size_t total = size_t(1) << (n - 1);

    countBySize.assign(n + 1, 0);
    for (unsigned k = 0; k < n; ++k)
        countBySize[k] = binomial(n - 1, k);
    countBySize[n] = 1;
    blockEnds.assign(n, 0);
    blockEnds[0] = 1;
    for (unsigned k = 1; k < n; ++k)
        blockEnds[k] = blockEnds[k - 1] + countBySize[k];

    // Breadth first from group 0 alone, each mask extended by every group above its
    // highest one: exactly the record order of the agents' sub-mapping table, and already
    // sorted by size and then lexicographically, so no sort is needed.
    masks.assign(total, 0);
    masks[0] = 1;
    size_t end = 1;
    for (size_t r = 0; end < total; ++r) {
        const uint32_t mask = masks[r];
        const unsigned highest = 31u - unsigned(__builtin_clz(mask));
        for (unsigned g = highest + 1; g < n; ++g)
            masks[end++] = mask | (uint32_t(1) << g);
    }
}
