#pragma once

// The number of groups (networks) and the counts that follow from it; set once by --grnum or GRPNUM.
struct GroupLayout {
    unsigned groupCount = 0;
    unsigned pairCount = 0;
    unsigned subsetCount = 0;
};
