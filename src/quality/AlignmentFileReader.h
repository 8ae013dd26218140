#pragma once
#include <istream>
#include <string>
#include <vector>

#include "input/ProteinHolder.h"
#include "quality/Alignment.h"

// What the readers of alignment files share: opening the file, the bookkeeping of which node
// stands where, and the first fault as "file:line: what".
class AlignmentFileReader {
public:
    // kind names the file in the message of a file that cannot be opened.
    AlignmentFileReader(const ProteinHolder& networks, const char* kind) : _networks(networks), _kind(kind) {}
    virtual ~AlignmentFileReader() = default;

    bool Read(const std::string& file, Alignment& out);
    virtual bool Read(std::istream& in, const std::string& name, Alignment& out) = 0;
    const std::string& error() const { return _error; }

protected:
    // Empties out for the networks and forgets every column and node seen.
    void begin(Alignment& out);

    const ProteinHolder& _networks;
    // Network of every column; empty where the file has no columns.
    std::vector<unsigned> _columnGroup;
    // _seenOn[g][id]: line where the node stands, 0 while it stands nowhere.
    std::vector<std::vector<unsigned>> _seenOn;
    std::string _error;

private:
    const char* _kind;
};
