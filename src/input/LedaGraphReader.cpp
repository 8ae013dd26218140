/*
 * Parses a LEDA graph line by line with a small state machine that walks through header, type
 * lines, node count, nodes, edge count, edges and whatever follows. When the stream runs out, the
 * section reached tells whether the file was complete. Names and edges build up as the lines are
 * accepted, and every fault goes through fail(), which empties both, so a failed read leaves no
 * partial graph.
 */
#include "input/LedaGraphReader.h"

#include <map>

#include "util/tools.h"
#include "input/LineScanner.h"

namespace {

std::string trimmed(const std::string& line)
{
    const size_t begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    // A character that is not white space was found above, so the search from the end succeeds
    // too. For " ab\r" the ends are 1 and 2, which gives a length of 2.
    return line.substr(begin, line.find_last_not_of(" \t\r\n") - begin + 1);
}

// The text between "|{" and "}|" when the whole of text is such a label.
bool label(const std::string& text, std::string& inside)
{
    // The length is tested first because text.size() - 2 would wrap for a single character. The
    // shortest label, "|{}|", passes and gives an empty text.
    if (text.size() < 4 || text.compare(0, 2, "|{") != 0 || text.compare(text.size() - 2, 2, "}|") != 0)
        return false;
    inside = text.substr(2, text.size() - 4);
    return true;
}

} // namespace

bool LedaGraphReader::fail(unsigned line, const std::string& what)
{
    _error = what;
    _errorLine = line;
    names.clear();
    edges.clear();
    return false;
}

bool LedaGraphReader::Read(std::istream& in)
{
    // Everything a previous read left is reset, so one reader can be used for several files.
    names.clear();
    edges.clear();
    undirected = false;
    trailingLine = 0;
    _error.clear();
    _errorLine = 0;

    enum Section { HEADER, NODE_TYPE, EDGE_TYPE, NODE_COUNT, NODES, EDGE_COUNT, EDGES, AFTER };
    Section section = HEADER;
    unsigned nodeCount = 0, edgeCount = 0, lineNo = 0;
    std::map<std::string, unsigned> numberOf;
    std::vector<unsigned> nodeLine;
    std::string raw, text, name;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (raw.find('\0') != std::string::npos)
            return fail(lineNo, "a NUL byte, which no text line holds");
        text = trimmed(raw);
        if (text.empty() || text[0] == '#')
            continue;
        switch (section) {
        case HEADER:
            if (text != "LEDA.GRAPH")
                return fail(lineNo, "expected the header line LEDA.GRAPH");
            section = NODE_TYPE;
            break;
        // Both type lines are accepted whatever they say, but they must not be blank, since blank
        // lines never get this far.
        case NODE_TYPE:
            section = EDGE_TYPE;
            break;
        case EDGE_TYPE:
            section = NODE_COUNT;
            break;
        case NODE_COUNT:
            // The direction line is optional: the section stays as it is, so the next line is
            // again taken as the node count. It has to be recognised before parseUnsigned, as a
            // negative number is no count.
            if (text == "-1" || text == "-2") {
                undirected = text == "-2";
                break;
            }
            if (!parseUnsigned(text.c_str(), nodeCount))
                return fail(lineNo, "expected the number of nodes, not \"" + text + "\"");
            // NODES is left only after a node has been read, so with a count of 0 it must be
            // skipped or the edge count would be taken for a label. The edge count is treated
            // likewise.
            section = nodeCount ? NODES : EDGE_COUNT;
            break;
        case NODES: {
            const unsigned k = unsigned(names.size()) + 1;
            if (!label(text, name))
                return fail(lineNo, "expected node " + std::to_string(k) + " of " + std::to_string(nodeCount) +
                                         " as |{name}|, not \"" + text + "\"");
            // An unnamed node is called by its number, so "|{}|" as the third node becomes "3" and
            // clashes with another node labelled 3.
            if (name.empty())
                name = std::to_string(k);
            // Done before the look-up for duplicates, so that "P1|x" and "P1|y", both cut to "P1",
            // count as the same name.
            fixProteinName(name);
            // Signature files, tables and cluster lists separate names by white space of any kind.
            if (!isNameWord(name))
                return fail(lineNo, "node " + std::to_string(k) + " has the name \"" + name +
                                         "\" with white space or a control character in it, which protein names "
                                         "cannot hold");
            // emplace leaves an existing entry alone, so on a clash seen.first still holds the
            // number of the earlier node, and through it the line for the message.
            const auto seen = numberOf.emplace(name, k);
            if (!seen.second)
                return fail(lineNo, "node " + std::to_string(k) + " has the name \"" + name + "\" of node " +
                                         std::to_string(seen.first->second) + " (line " +
                                         std::to_string(nodeLine[seen.first->second - 1]) + ")");
            names.push_back(name);
            nodeLine.push_back(lineNo);
            if (names.size() == nodeCount)
                section = EDGE_COUNT;
            break;
        }
        case EDGE_COUNT:
            if (!parseUnsigned(text.c_str(), edgeCount))
                return fail(lineNo, "expected the number of edges, not \"" + text + "\"");
            section = edgeCount ? EDGES : AFTER;
            break;
        case EDGES: {
            const unsigned k = unsigned(edges.size()) + 1;
            const size_t bar = text.find("|{");
            // Without a label bar is npos and head is the whole line. The condition below tests
            // for npos first, because text.substr(bar) would throw. The reversal number is parsed
            // only to check the form and is not stored.
            const std::string head = text.substr(0, bar);
            LineScanner scan(head);
            unsigned from = 0, to = 0, reversal = 0;
            std::string inside;
            if (bar == std::string::npos || !scan.NextUnsigned(from) || !scan.NextUnsigned(to) ||
                !scan.NextUnsigned(reversal) || !scan.AtEnd() || !label(text.substr(bar), inside))
                return fail(lineNo, "expected edge " + std::to_string(k) + " of " + std::to_string(edgeCount) +
                                         " as \"source target reversal |{label}|\", not \"" + text + "\"");
            for (unsigned end : {from, to})
                if (end == 0 || end > nodeCount)
                    return fail(lineNo, "edge " + std::to_string(k) + " names node " + std::to_string(end) +
                                             ", but the nodes are numbered 1 to " + std::to_string(nodeCount));
            // Stored from 0 while the file counts from 1: "1 3 0 |{}|" becomes (0, 2). The range
            // check above has ruled out 0, which would wrap.
            edges.emplace_back(from - 1, to - 1);
            if (edges.size() == edgeCount)
                section = AFTER;
            break;
        }
        case AFTER:
            // Text after the last edge is no fault; only the line where it first appears is kept.
            if (!trailingLine)
                trailingLine = lineNo;
            break;
        }
    }
    // Reached when the input has run out, and only AFTER means a complete graph. HEADER is still
    // current only if there was nothing but blank lines and comments.
    switch (section) {
    case HEADER:
        return fail(0, "the file is empty; expected the header line LEDA.GRAPH");
    case NODE_TYPE:
    case EDGE_TYPE:
    case NODE_COUNT:
        return fail(0, "the file ends before the number of nodes");
    case NODES:
        return fail(0, "the file ends after " + std::to_string(names.size()) + " of " + std::to_string(nodeCount) +
                            " nodes");
    case EDGE_COUNT:
        return fail(0, "the file ends before the number of edges");
    case EDGES:
        return fail(0, "the file ends after " + std::to_string(edges.size()) + " of " + std::to_string(edgeCount) +
                            " edges");
    case AFTER:
        break;
    }
    return true;
}
