/*
 * Turns network files of four formats into nodes and edges of a ProteinHolder, whose groups must
 * be set up before. The three line-based readers split each line with LineScanner, cut and check
 * the names and hand the pair to addPairByName; the LEDA reader parses the whole file first. Since
 * next() also stops at a refused line, those three loops are followed by failed() and
 * endedCleanly() before success is reported.
 */
#include "input/NetworkReader.h"

#include <cstdio>

#include "input/LedaGraphReader.h"
#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/tools.h"

namespace {

// The same value as the constant in ProteinHolder.cpp, which GetGroupIdx returns for an unknown
// name; the two must stay equal.
const unsigned NO_GROUP = 0xFFFFFFFFu;

} // namespace

bool NetworkReader::ReadNtw(ProteinHolder& registry, const std::string& file)
{
    LineReader in("ReadNetwork", file);
    if (!in.isOpen())
        return false;
    std::string line, groupName, a, b;
    // The header is dropped unread; if it is refused, failed() still reports that after the loop.
    in.next(line);
    unsigned connections = 0, current = NO_GROUP;
    bool sawData = false;
    while (in.next(line)) {
        LineScanner scan(line);
        if (scan.AtEnd())
            continue;
        if (!scan.Next(groupName) || !scan.Next(a) || !scan.Next(b)) {
            Console::Warning("ReadNetwork WARNING: %s line %u: expected a group and two protein names, line skipped\n",
                                       file.c_str(), in.lineNo());
            continue;
        }
        // Set before the group lookup, so that a file with only unknown groups is not reported as
        // having no data line.
        sawData = true;
        current = registry.GetGroupIdx(groupName);
        if (current == NO_GROUP) {
            Console::Error("ReadNetwork: Unknown group %s\n", groupName.c_str());
            continue;
        }
        fixProteinName(a);
        fixProteinName(b);
        if (!in.CheckName(a) || !in.CheckName(b))
            return false;
        // A repeated line is counted again, as addPairByName also returns true for an edge it
        // already holds.
        if (registry.addPairByName(current, a, b))
            ++connections;
    }
    if (in.failed() || !in.endedCleanly())
        return false;
    if (!sawData) {
        Console::Error("ReadNetwork ERROR: %s has no data line after its header line\n", file.c_str());
        return false;
    }
    // current belongs to the last data line, and NO_GROUP must not become an index into
    // nodesByName below. The node count printed is that group's, while the connections are those
    // of all groups.
    if (current == NO_GROUP) {
        Console::Error("ReadNetwork: failed\n");
        return false;
    }
    Console::Info("ReadNetwork: %s -> %lu nodes and %u connections\n", file.c_str(),
                  (unsigned long)registry.nodesByName[current].size(), connections);
    return true;
}

bool NetworkReader::ReadSif(ProteinHolder& registry, const std::string& file, unsigned g)
{
    if (!registry.checkGroup("ReadNetworkSIF", g))
        return false;
    LineReader in("ReadNetworkSIF", file);
    if (!in.isOpen())
        return false;
    std::string line, a, type, b;
    unsigned connections = 0;
    while (in.next(line)) {
        LineScanner scan(line);
        if (scan.AtEnd())
            continue;
        if (!scan.Next(a) || !scan.Next(type) || !scan.Next(b)) {
            Console::Warning(
                "ReadNetworkSIF WARNING: %s line %u: expected a protein, an interaction type and a protein, "
                "line skipped\n",
                          file.c_str(), in.lineNo());
            continue;
        }
        fixProteinName(a);
        fixProteinName(b);
        if (!in.CheckName(a) || !in.CheckName(b))
            return false;
        strToLower(type);
        if (type == "directededge" || type == "directed" || type == "d") {
            if (registry.addPairByName(g, a, b))
                ++connections;
            continue;
        }
        if (type != "undirectededge" && type != "undirected" && type != "u")
            Console::Warning("ReadNetwork: WARNING: Unknown interaction type '%s', assuming undirected!\n",
                             type.c_str());
        // One line counts as one connection although it stores two directions: "A u B" gives A to
        // B and B to A. For a self-loop the first call refuses, so the second is not made and the
        // message appears once.
        if (registry.addPairByName(g, a, b) && registry.addPairByName(g, b, a))
            ++connections;
    }
    if (in.failed() || !in.endedCleanly())
        return false;
    Console::Info("ReadNetworkSIF: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)registry.nodesByName[g].size(), connections, g);
    return true;
}

bool NetworkReader::ReadEdgeList(ProteinHolder& registry, const std::string& file, unsigned g)
{
    if (!registry.checkGroup("ReadNetworkEdgelist", g))
        return false;
    LineReader in("ReadNetworkEdgelist", file);
    if (!in.isOpen())
        return false;
    std::string line, a, b;
    unsigned connections = 0, comments = 0, dataLines = 0;
    // The first data line, when both its names were new there: a header read as an edge, unless
    // the names occur again.
    std::string firstA, firstB;
    unsigned firstLine = 0;
    while (in.next(line)) {
        LineScanner scan(line);
        if (scan.AtEnd())
            continue;
        if (!scan.Next(a) || !scan.Next(b)) {
            Console::Warning("ReadNetworkEdgelist WARNING: %s line %u: expected two protein names, line skipped\n",
                             file.c_str(), in.lineNo());
            continue;
        }
        // Tested before the names are cut and checked: in "# |x" the second word would be cut to
        // an empty name and fail the file.
        if (a[0] == '#') {
            ++comments;
            continue;
        }
        fixProteinName(a);
        fixProteinName(b);
        if (!in.CheckName(a) || !in.CheckName(b))
            return false;
        // The lookup has to come before addPairByName, which creates both nodes. dataLines++
        // stands first in the condition, so it counts every data line even when the rest is not
        // evaluated.
        if (dataLines++ == 0 && !registry.Get(g, a, false) && !registry.Get(g, b, false)) {
            firstA = a;
            firstB = b;
            firstLine = in.lineNo();
        }
        if (registry.addPairByName(g, a, b))
            ++connections;
    }
    if (in.failed() || !in.endedCleanly())
        return false;
    if (comments)
        Console::Info("ReadNetworkEdgelist: %s: %u lines starting with # skipped\n", file.c_str(), comments);
    // Looked up only now, when all edges are in: one neighbour each means that the two names met
    // nobody but each other. After "from to" and "A B" the warning comes; a later "from C" gives
    // from two neighbours and prevents it. A first line "A A" creates no node, so the pointers may
    // be null.
    const ProteinNode* na = firstLine ? registry.Get(g, firstA, false) : nullptr;
    const ProteinNode* nb = firstLine ? registry.Get(g, firstB, false) : nullptr;
    if (dataLines > 1 && na && nb && na->neighbors.size() == 1 && nb->neighbors.size() == 1)
        Console::Warning("ReadNetworkEdgelist WARNING: %s line %u: \"%s %s\" looks like a header (neither name occurs "
                         "again); it is read as an edge: remove the line or start it with #\n",
                         file.c_str(), firstLine, firstA.c_str(), firstB.c_str());
    Console::Info("ReadNetworkEdgelist: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)registry.nodesByName[g].size(), connections, g);
    return true;
}

bool NetworkReader::ReadGw(ProteinHolder& registry, const std::string& file, unsigned g)
{
    if (!registry.checkGroup("ReadNetworkGW", g))
        return false;
    LineReader in("ReadNetworkGW", file);
    if (!in.isOpen())
        return false;
    LedaGraphReader leda;
    // The parser takes the stream directly and not through next(), so line numbers come from leda
    // and not from in. Nothing is added to the registry until it has succeeded.
    if (!leda.Read(in.stream())) {
        if (leda.errorLine())
            Console::Error("ReadNetworkGW ERROR: %s line %u: %s\n", file.c_str(), leda.errorLine(),
                           leda.error().c_str());
        else
            Console::Error("ReadNetworkGW ERROR: %s: %s\n", file.c_str(), leda.error().c_str());
        return false;
    }
    if (leda.trailingLine)
        Console::Warning("ReadNetworkGW WARNING: %s line %u: text after the last edge is ignored\n", file.c_str(),
                         leda.trailingLine);
    for (const std::string& name : leda.names)
        registry.Get(g, name, true);
    unsigned connections = 0;
    for (const auto& e : leda.edges) {
        const std::string& a = leda.names[e.first];
        const std::string& b = leda.names[e.second];
        if (registry.addPairByName(g, a, b) && (!leda.undirected || registry.addPairByName(g, b, a)))
            ++connections;
    }
    Console::Info("ReadNetworkGW: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)registry.nodesByName[g].size(), connections, g);
    return true;
}
