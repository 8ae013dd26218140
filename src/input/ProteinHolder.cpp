#include "input/ProteinHolder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>

#include "input/LedaGraphReader.h"
#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

const unsigned NO_GROUP = 0xFFFFFFFFu;

} // namespace

ProteinHolder::ProteinHolder(const UserSettings& s) : settings(s) {}

ProteinHolder::~ProteinHolder()
{
    for (unsigned g = 0; g < nodesByName.size(); ++g)
        _ReleaseGroup(g);
}

void ProteinHolder::_ReleaseGroup(unsigned g)
{
    for (auto& entry : nodesByName[g])
        delete static_cast<Node*>(entry.second);
    for (auto& entry : prototypes[g])
        delete entry.second;
    nodesByName[g].clear();
    prototypes[g].clear();
    nodesById[g].clear();
    blastEntries[g].clear();
}

void ProteinHolder::SetupGroups(unsigned n)
{
    for (unsigned g = n; g < nodesByName.size(); ++g)
        _ReleaseGroup(g);
    prototypes.resize(n);
    blastEntries.resize(n);
    nodesByName.resize(n);
    nodesById.resize(n);
    groupNames.assign(n, std::string());
}

bool ProteinHolder::_CheckGroup(const char* reader, unsigned group) const
{
    if (group < nodesByName.size())
        return true;
    Console::Error("%s ERROR: Group index %u is out of range (%u groups)\n", reader, group,
                   unsigned(nodesByName.size()));
    return false;
}

void ProteinHolder::SetGroupName(const std::string& name)
{
    for (std::string& g : groupNames) {
        if (g.empty()) {
            g = name;
            return;
        }
    }
}

unsigned ProteinHolder::GetGroupIdx(const std::string& name) const
{
    for (unsigned g = 0; g < groupNames.size(); ++g)
        if (groupNames[g] == name)
            return g;
    return NO_GROUP;
}

NodePrototype* ProteinHolder::_GetProto(const std::string& name, unsigned group)
{
    NodePrototype*& proto = prototypes[group][name];
    if (!proto) {
        proto = new NodePrototype;
        proto->name = name;
    }
    return proto;
}

ProteinNode* ProteinHolder::Get(unsigned group, const std::string& name, bool create)
{
    if (group >= nodesByName.size())
        return nullptr;
    auto it = nodesByName[group].find(name);
    if (it != nodesByName[group].end())
        return it->second;
    if (!create)
        return nullptr;
    ProteinNode* node = new ProteinNode;
    node->group = group;
    node->proto = _GetProto(name, group);
    nodesByName[group].emplace(name, node);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Preparation

bool ProteinHolder::Prepare()
{
    const unsigned N = settings.groupCount;
    if (N == 0) {
        Console::Error("Prepare: No groups defined! Set the group count with --grnum (GRPNUM in a state file).\n");
        return false;
    }
    if (nodesByName.size() != N) {
        Console::Error("Prepare: group count %u does not match the %u groups set up\n", N,
                       unsigned(nodesByName.size()));
        return false;
    }

    for (unsigned g = 0; g < N; ++g) {
        Console::Info("Group sizes: {name->Node} = [%u]\n", unsigned(nodesByName[g].size()));
        if (nodesByName[g].empty()) {
            Console::Error("ERROR: At least one network is empty. Did the files load correctly?\n");
            return false;
        }
    }

    if (hasBLAST) {
        const size_t P = size_t(N) * (N - 1) / 2;
        if (blastMatrices.size() < P)
            blastMatrices.resize(P);
        for (unsigned i = 0; i < N; ++i) {
            for (unsigned j = i + 1; j < N; ++j) {
                const Matrix<double>& m = blastMatrices[pairIndex(i, j, N)];
                const unsigned hi = unsigned(blastEntries[i].size()), hj = unsigned(blastEntries[j].size());
                Console::Info("group pair (%lu, %lu):   raw BLAST matrix size: %u  ", (unsigned long)i,
                              (unsigned long)j, m.height * m.width);
                Console::Info("raw BLAST matrix group pair sizes: [%u, %u] (%u)\n", hi, hj, hi * hj);
            }
        }
        for (unsigned i = 0; i + 1 < N; ++i) {
            if (blastEntries[i].size() != nodesByName[i].size()) {
                Console::Error("Prepare: Different amount of BLAST matrix entries and proteins!\n");
                return false;
            }
            for (unsigned j = i + 1; j < N; ++j) {
                if (blastEntries[j].size() != nodesByName[j].size()) {
                    Console::Error("Prepare: Different amount of BLAST matrix entries and proteins!\n");
                    return false;
                }
                const Matrix<double>& m = blastMatrices[pairIndex(i, j, N)];
                if (m.height != blastEntries[i].size() || m.width != blastEntries[j].size()) {
                    Console::Error("Prepare: BLAST matrix has incorrect size!\n");
                    return false;
                }
            }
        }
    }

    _SetupNodeIDs();

    unsigned errors = 0;
    for (unsigned i = 0; i < N; ++i) {
        for (const auto& entry : nodesByName[i]) {
            const ProteinNode* n = entry.second;
            const NodePrototype* p = n->proto;
            bool ok = p && n->id != 0 && n->group < N && n->group == i && !p->name.empty();
            if (ok && hasGraphletSigs)
                ok = p->hasGraphletSig;
            if (ok && hasBLAST)
                ok = n->blastIndex >= 0 && size_t(n->blastIndex) < blastEntries[i].size()
                     && blastEntries[i][n->blastIndex] == n;
            if (!ok) {
                Console::Error("Prepare: Something is wrong with %s\n", entry.first.c_str());
                ++errors;
            }
        }
    }
    if (errors) {
        Console::Error("Prepare: %u ERRORS!\n", errors);
        return false;
    }
    Console::Info("Prepare: Everything good!\n");

    if (hasGraphletSigs)
        _PrecalcGraphletLogs();
    _PrecalcDegreeLogs();

    adjacency.resize(N);
    for (unsigned g = 0; g < N; ++g)
        _SetupAdjacency(g);
    return true;
}

void ProteinHolder::_SetupNodeIDs()
{
    for (unsigned g = 0; g < nodesByName.size(); ++g) {
        std::vector<ProteinNode*>& ids = nodesById[g];
        ids.clear();
        for (const auto& entry : nodesByName[g]) {
            ProteinNode* n = entry.second;
            if (n->prematched)
                continue;
            n->group = g;
            ids.push_back(n);
        }
        for (unsigned k = 0; k < ids.size(); ++k)
            ids[k]->id = k + 1;
    }
}

void ProteinHolder::_PrecalcGraphletLogs()
{
    Console::Info("Precalculating graphlet logs...\n");
    for (const auto& group : prototypes)
        for (const auto& entry : group) {
            NodePrototype* p = entry.second;
            if (!p->hasGraphletSig)
                continue;
            for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k)
                p->graphletLogs[k] = std::log(double(p->graphletCounts[k]) + 1.0);
        }
}

void ProteinHolder::_PrecalcDegreeLogs()
{
    Console::Info("Precalculating degree logs...\n");
    for (const auto& group : nodesById)
        for (ProteinNode* n : group) {
            n->proto->logInDegree = std::log(double(n->inDegree()) + 1.0);
            n->proto->logOutDegree = std::log(double(n->outDegree()) + 1.0);
        }
}

void ProteinHolder::_SetupAdjacency(unsigned g)
{
    Console::Info("Setting up connectivity matrix for group %u ...\n", g);
    ProgressBar bar(uint32_t(nodesById[g].size()));
    adjacency[g].build(nodesById[g], &bar);
}

void ProteinHolder::Cleanup()
{
    for (Adjacency& a : adjacency)
        a.clear();
    for (Matrix<double>& m : blastMatrices)
        m.clear();
    for (std::vector<ProteinNode*>& entries : blastEntries)
        std::vector<ProteinNode*>().swap(entries);
}

// ---------------------------------------------------------------------------------------------
// Network readers

bool ProteinHolder::_AddPairByName(unsigned g, const std::string& a, const std::string& b)
{
    if (a == b) {
        Console::Warning("ReadNetwork: Skipping %s self-loop\n", a.c_str());
        return false;
    }
    ProteinNode* na = Get(g, a, true);
    ProteinNode* nb = Get(g, b, true);
    if (!na || !nb)
        return false;
    na->neighbors.insert(nb);
    nb->neighbors.insert(na);
    na->successors.insert(nb);
    nb->predecessors.insert(na);
    if (settings.forceUndirectedEdges) {
        na->predecessors.insert(nb);
        nb->successors.insert(na);
    }
    return true;
}

bool ProteinHolder::ReadNetwork(const std::string& file)
{
    LineReader in("ReadNetwork", file);
    if (!in.isOpen())
        return false;
    std::string line, groupName, a, b;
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
        sawData = true;
        current = GetGroupIdx(groupName);
        if (current == NO_GROUP) {
            Console::Error("ReadNetwork: Unknown group %s\n", groupName.c_str());
            continue;
        }
        fixProteinName(a);
        fixProteinName(b);
        if (_AddPairByName(current, a, b))
            ++connections;
    }
    if (!sawData) {
        Console::Error("ReadNetwork ERROR: %s has no data line after its header line\n", file.c_str());
        return false;
    }
    if (current == NO_GROUP) {
        Console::Error("ReadNetwork: failed\n");
        return false;
    }
    Console::Info("ReadNetwork: %s -> %lu nodes and %u connections\n", file.c_str(),
                  (unsigned long)nodesByName[current].size(), connections);
    return true;
}

// The two network readers below take the first fields of each line and ignore any further
// ones (an edge weight, say).
bool ProteinHolder::ReadNetworkSIF(const std::string& file, unsigned g)
{
    if (!_CheckGroup("ReadNetworkSIF", g))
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
        strToLower(type);
        if (type == "directededge" || type == "directed" || type == "d") {
            if (_AddPairByName(g, a, b))
                ++connections;
            continue;
        }
        if (type != "undirectededge" && type != "undirected" && type != "u")
            Console::Warning("ReadNetwork: WARNING: Unknown interaction type '%s', assuming undirected!\n",
                             type.c_str());
        if (_AddPairByName(g, a, b) && _AddPairByName(g, b, a))
            ++connections;
    }
    Console::Info("ReadNetworkSIF: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)nodesByName[g].size(), connections, g);
    return true;
}

bool ProteinHolder::ReadNetworkEdgelist(const std::string& file, unsigned g)
{
    if (!_CheckGroup("ReadNetworkEdgelist", g))
        return false;
    LineReader in("ReadNetworkEdgelist", file);
    if (!in.isOpen())
        return false;
    std::string line, a, b;
    unsigned connections = 0;
    while (in.next(line)) {
        LineScanner scan(line);
        if (scan.AtEnd())
            continue;
        if (!scan.Next(a) || !scan.Next(b)) {
            Console::Warning("ReadNetworkEdgelist WARNING: %s line %u: expected two protein names, line skipped\n",
                             file.c_str(), in.lineNo());
            continue;
        }
        fixProteinName(a);
        fixProteinName(b);
        if (_AddPairByName(g, a, b))
            ++connections;
    }
    Console::Info("ReadNetworkEdgelist: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)nodesByName[g].size(), connections, g);
    return true;
}

bool ProteinHolder::ReadNetworkGW(const std::string& file, unsigned g)
{
    if (!_CheckGroup("ReadNetworkGW", g))
        return false;
    std::ifstream in(file);
    if (!in) {
        Console::Error("ReadNetworkGW ERROR: File not found: %s\n", file.c_str());
        return false;
    }
    LedaGraphReader leda;
    if (!leda.Read(in)) {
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
        Get(g, name, true);
    unsigned connections = 0;
    for (const auto& e : leda.edges) {
        const std::string& a = leda.names[e.first];
        const std::string& b = leda.names[e.second];
        if (_AddPairByName(g, a, b) && (!leda.undirected || _AddPairByName(g, b, a)))
            ++connections;
    }
    Console::Info("ReadNetworkGW: %s -> %lu nodes and %u connections (group %u)\n", file.c_str(),
                  (unsigned long)nodesByName[g].size(), connections, g);
    return true;
}

// ---------------------------------------------------------------------------------------------
// BLAST matrices

namespace {

enum class RowsResult { Ok, MissingLine, ShortLine };

// Reads the h x w numbers that follow the entry list; on failure row and col tell where.
RowsResult readBLASTRows(std::istream& in, Matrix<double>& m, unsigned& row, unsigned& col)
{
    std::string line;
    std::getline(in, line); // rest of the line the entries ended on
    ProgressBar bar(m.height);
    for (row = 0; row < m.height; ++row) {
        bool got = bool(std::getline(in, line));
        if (got)
            chompNewline(line);
        while (row == 0 && got && line.empty()) {
            got = bool(std::getline(in, line));
            if (got)
                chompNewline(line);
        }
        if (!got)
            return RowsResult::MissingLine;
        LineScanner scan(line);
        double* values = &m.at(row, 0);
        for (col = 0; col < m.width; ++col)
            if (!scan.NextDouble(values[col]))
                return RowsResult::ShortLine;
        bar.Step();
    }
    return RowsResult::Ok;
}

// Next white-space separated token of the stream as an unsigned number.
bool readUnsigned(std::istream& in, unsigned& value)
{
    std::string token;
    return bool(in >> token) && parseUnsigned(token.data(), token.data() + token.size(), value);
}

} // namespace

bool ProteinHolder::ReadBLASTMatrix(unsigned a, unsigned b, const std::string& file, bool useWorkfile)
{
    hasBLAST = true;
    const unsigned N = unsigned(nodesByName.size());
    if (a >= b || b >= N) {
        Console::Error("ReadBLASTMatrix ERROR: Invalid group pair (%u, %u) for %u groups\n", a, b, N);
        return false;
    }
    LineReader reader("ReadBLASTMatrix", file);
    if (!reader.isOpen())
        return false;
    std::istream& in = reader.stream();
    unsigned H = 0, W = 0;
    if (!readUnsigned(in, H) || !readUnsigned(in, W)) {
        Console::Error("ReadBLASTMatrix ERROR: %s does not begin with the matrix height and width\n", file.c_str());
        return false;
    }
    Console::Info("ReadBLASTMatrix: w = %u, h = %u\n", W, H);
    if (H == 0 || W == 0)
        return false;

    const unsigned long long entries = (unsigned long long)H + W;
    unsigned good = 0, fails = 0;
    std::string codeText, name;
    for (unsigned long long k = 0; k < entries; ++k) {
        if (!(in >> codeText >> name)) {
            Console::Error("ReadBLASTMatrix ERROR: %s ends inside its entry list (%llu of %llu entries read)\n",
                           file.c_str(), k, entries);
            return false;
        }
        unsigned code = 0;
        parseUnsigned(codeText.data(), codeText.data() + codeText.size(), code);
        if (code != 1 && code != 2) {
            Console::Error("ReadBLASTMatrix: group is wrong\n");
            return false;
        }
        const unsigned g = code == 1 ? a : b;
        fixProteinName(name);
        ProteinNode* node = Get(g, name, true);
        if (!node) {
            ++fails;
            continue;
        }
        blastEntries[g].push_back(node);
        node->blastIndex = int(blastEntries[g].size() - 1);
        ++good;
    }
    Console::Info("ReadBLASTMatrix: %u good, %u fails\n", good, fails);
    Console::Info("ReadBLASTMatrix: Loading Matrix (%u entries)...\n", H * W);

    const unsigned p = pairIndex(a, b, N);
    if (blastMatrices.size() <= p)
        blastMatrices.resize(size_t(N) * (N - 1) / 2);
    Matrix<double>& m = blastMatrices[p];
    const std::string workfile = file + ".bin";
    bool cached = useWorkfile && _ReadBLASTMatrixBin(p, workfile);
    // A work file of another matrix under this name cannot serve these entries.
    if (cached && (m.height != H || m.width != W)) {
        m.clear();
        cached = false;
    }
    if (!cached) {
        try {
            m.resize(W, H);
        } catch (const std::bad_alloc&) {
            Console::Error("ReadBLASTMatrix ERROR: Not enough memory for a %u x %u matrix\n", H, W);
            return false;
        }
        Console::Info("ReadBLASTMatrix: Reading text (may take a while)...\n");
        unsigned row = 0, col = 0;
        const RowsResult r = readBLASTRows(in, m, row, col);
        if (r != RowsResult::Ok) {
            // An incomplete matrix must not pass the size check of Prepare.
            m.clear();
            if (r == RowsResult::MissingLine)
                Console::Error("ReadBLASTMatrix - not enough lines (%u of %u)\n", row, H);
            else
                Console::Error("ReadBLASTMatrix - matrix line %u too short (%u of %u)\n", row, col, W);
            return false;
        }
        if (useWorkfile)
            _WriteBLASTMatrixBin(p, workfile);
    }
    Console::Info("ReadBLASTMatrix: ... Done!\n");
    return fails == 0;
}
