/*
 * Gathers names not found in their column's network and judges from the line counts whether the
 * columns were swapped.
 */
#include "input/UnknownProteins.h"

#include "util/Console.h"

void UnknownProteins::note(unsigned column, const std::string& name, bool ofOtherNetwork)
{
    // The set holds a repeated name once, whereas _ofOther grows with each such line.
    _names[column].insert(name);
    if (ofOtherNetwork)
        ++_ofOther[column];
}

bool UnknownProteins::reportSwapped(const char* reader, const std::string& file, unsigned dataLines,
                                    const std::string& firstGroup, const std::string& secondGroup) const
{
    // More than half is needed in either column: of 10 lines, 5 stay silent and 6 warn.
    if (2ull * _ofOther[0] <= dataLines && 2ull * _ofOther[1] <= dataLines)
        return false;
    Console::Warning("%s: %s: the columns look swapped: %u of %u lines name a protein of %s in the first column and %u "
                     "one of %s in the second; the first-column group is probably %s\n",
                     reader, file.c_str(), _ofOther[0], dataLines, secondGroup.c_str(), _ofOther[1], firstGroup.c_str(),
                     secondGroup.c_str());
    return true;
}
