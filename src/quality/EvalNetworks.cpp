/*
 * Loads the networks to be judged into one ProteinHolder, either from parsed command-line options
 * or from a state file. Both routes set up the group count first, then the group names, then the
 * network files, because later steps find groups by index or by name. Similarity lists are not
 * opened here: their groups are resolved and the file names are stored in _pairLists. Both routes
 * end in finish(), which numbers the nodes once all networks are in. The first fault stops a load
 * with a message in _error and leaves what was already read in the holder.
 */
#include "quality/EvalNetworks.h"

#include <algorithm>
#include <istream>

#include "config/GroupLayout.h"
#include "input/NetworkReader.h"
#include "util/GzFileBuf.h"
#include "util/tools.h"

namespace {

// The value that GetGroupIdx results are compared with to detect a group name that was not found.
const unsigned NO_GROUP = 0xFFFFFFFFu;

} // namespace

// _settings is declared before _holder in the class, so it is already constructed when the holder
// receives it. Keep that order of declaration.
EvalNetworks::EvalNetworks() : _holder(_settings)
{
}

// The group index matters for the one-network formats only; ReadNtw is called without it. The text
// in where is put before the message: "file:line: " for a state file, empty for the command line.
bool EvalNetworks::read(NetworkSource::Kind kind, unsigned group, const std::string& file, const std::string& where)
{
    bool ok = false;
    switch (kind) {
    case NetworkSource::NTW:
        ok = NetworkReader::ReadNtw(_holder, file);
        break;
    case NetworkSource::SIF:
        ok = NetworkReader::ReadSif(_holder, file, group);
        break;
    case NetworkSource::EDGELIST:
        ok = NetworkReader::ReadEdgeList(_holder, file, group);
        break;
    case NetworkSource::GW:
        ok = NetworkReader::ReadGw(_holder, file, group);
        break;
    }
    if (!ok)
        _error = where + "cannot read network file " + file;
    return ok;
}

bool EvalNetworks::FromOptions(const EvalOptions& options)
{
    // The groups must exist and be named before the sources are read, since GetGroupIdx looks each
    // source up by name.
    _holder.SetupGroups(options.groupCount);
    for (const std::string& name : options.groupNames)
        _holder.SetGroupName(name);
    for (const NetworkSource& src : options.sources) {
        unsigned group = 0;
        if (src.kind != NetworkSource::NTW) {
            group = _holder.GetGroupIdx(src.group);
            if (group == NO_GROUP) {
                _error = "unknown group \"" + src.group + "\" for " + src.file;
                return false;
            }
        }
        if (!read(src.kind, group, src.file, ""))
            return false;
    }
    for (const std::vector<std::string>& list : options.pairLists)
        if (!addPairList(list))
            return false;
    return finish();
}

// Expects four values, which EvalOptions::Parse ensures for --seqsim and --blast-tab: two groups,
// the group of the first column, and the file.
bool EvalNetworks::addPairList(const std::vector<std::string>& values)
{
    unsigned groups[3];
    for (unsigned k = 0; k < 3; ++k) {
        groups[k] = _holder.GetGroupIdx(values[k]);
        if (groups[k] == NO_GROUP) {
            _error = "unknown group \"" + values[k] + "\" for " + values[3];
            return false;
        }
    }
    // The two groups must differ and the third must be one of them, otherwise it is unclear which
    // network the first column belongs to.
    if (groups[0] == groups[1] || (groups[2] != groups[0] && groups[2] != groups[1])) {
        _error = "the similarity list " + values[3] + " needs two groups and one of them as its first column";
        return false;
    }
    // Stores the first-column group, then the other one. With groups A=0 and B=1, "A B B hits"
    // gives first 1 and other 0.
    _pairLists.push_back(PairListSource{groups[2], groups[2] == groups[0] ? groups[1] : groups[0], values[3]});
    return true;
}

bool EvalNetworks::FromStateFile(const std::string& file)
{
    // Read as korvel reads it: a compressed state file as the text it holds.
    GzFileBuf buf;
    std::istream in(&buf);
    if (!buf.open(file)) {
        _error = file + ": cannot open state file";
        return false;
    }
    bool haveCount = false;
    bool haveNames = false;
    bool haveNetwork = false;
    std::string line;
    for (unsigned lineNo = 1; std::getline(in, line); ++lineNo) {
        chompNewline(line);
        const std::string where = file + ":" + std::to_string(lineNo) + ": ";
        std::string name = line, args;
        splitString(line, name, args);
        // The count may be given once and must be in range before it reaches SetupGroups, because
        // the later checks of names and indices use the number of groups set here.
        if (name == "GRPNUM") {
            unsigned n = 0;
            if (haveCount || !parseUnsigned(args.c_str(), n) || n < GroupLayout::MIN_GROUPS ||
                n > GroupLayout::MAX_GROUPS) {
                _error = where + (haveCount ? "a second GRPNUM line"
                                            : "GRPNUM needs a number from " + std::to_string(GroupLayout::MIN_GROUPS) +
                                                  " to " + std::to_string(GroupLayout::MAX_GROUPS));
                return false;
            }
            _holder.SetupGroups(n);
            haveCount = true;
            continue;
        }
        if (name == "SEQSIM" || name == "BLASTTAB") {
            std::vector<std::string> fields(3);
            std::string listFile;
            unsigned lo = 0, hi = 0, first = 0;
            // Splits off one field at a time, so whatever follows the third number is the file
            // name. "0 1 1 hits.tab" gives lo 0, hi 1, first 1, and is stored as first 1, other 0.
            // The numbers may come in either order, as the range check takes the larger one.
            if (!splitString(args, fields[0], listFile) || !splitString(listFile, fields[1], listFile) ||
                !splitString(listFile, fields[2], listFile) || !parseUnsigned(fields[0].c_str(), lo) ||
                !parseUnsigned(fields[1].c_str(), hi) || !parseUnsigned(fields[2].c_str(), first) ||
                std::max(lo, hi) >= _holder.groupNames.size() || lo == hi || (first != lo && first != hi)) {
                _error = where + name + " needs two group numbers, the first-column group and a file name";
                return false;
            }
            _pairLists.push_back(PairListSource{first, first == lo ? hi : lo, listFile});
            continue;
        }
        const bool isNames = name == "GRPNAMES";
        const bool isNtw = name == "NTW";
        const bool isOneGroup = name == "NTWSIF" || name == "NTWEDGELIST" || name == "NTWGW";
        if (!isNames && !isNtw && !isOneGroup)
            continue;
        // GRPNAMES needs the count to check against, and network lines need the names as well, so
        // a line that comes too early is refused.
        if (!haveCount || (!isNames && !haveNames)) {
            _error = where + name + " before " + (haveCount ? "GRPNAMES" : "GRPNUM");
            return false;
        }
        if (isNames) {
            const std::vector<std::string> names = GroupLayout::SplitGroupNames(args);
            // An empty fault text means that the names are acceptable.
            const std::string fault = GroupLayout::CheckGroupNames(names, groupCount());
            if (haveNames || !fault.empty()) {
                _error = where + (haveNames ? "a second GRPNAMES line" : "GRPNAMES: " + fault);
                return false;
            }
            for (const std::string& g : names)
                _holder.SetGroupName(g);
            haveNames = true;
            continue;
        }
        // An NTW line has no group number: all of args is the file name and group stays 0, which
        // read() does not use for that kind.
        unsigned group = 0;
        std::string networkFile = args;
        if (isOneGroup) {
            std::string index;
            if (!splitString(args, index, networkFile) || !parseUnsigned(index.c_str(), group) ||
                group >= groupCount()) {
                _error = where + name + " needs a group number below " + std::to_string(groupCount()) +
                         " and a file name";
                return false;
            }
        }
        // EDGELIST can be the fallback because isOneGroup let through just three keywords and the
        // other two are tested before it.
        const auto kind = isNtw ? NetworkSource::NTW
                          : name == "NTWSIF" ? NetworkSource::SIF
                          : name == "NTWGW"  ? NetworkSource::GW
                                             : NetworkSource::EDGELIST;
        if (!read(kind, group, networkFile, where))
            return false;
        haveNetwork = true;
    }
    // Lines with unknown keywords are skipped, so a file of another type may pass the loop without
    // a fault; it is caught here.
    if (!haveNetwork) {
        _error = file +
                 ": no network lines (GRPNUM, GRPNAMES, NTW, NTWSIF, NTWEDGELIST, NTWGW); is it a korvel state file?";
        return false;
    }
    return finish();
}

// Must run after the last network file, since the identifiers follow the order of all names in a
// network. A group that was named but got no nodes from any file is reported by its name.
bool EvalNetworks::finish()
{
    for (unsigned g = 0; g < groupCount(); ++g) {
        const auto& byName = _holder.nodesByName[g];
        if (byName.empty()) {
            _error = "network \"" + _holder.groupNames[g] + "\" has no nodes";
            return false;
        }
    }
    _holder.setupNodeIDs();
    return true;
}
