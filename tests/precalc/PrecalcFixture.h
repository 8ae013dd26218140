#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"
#include "support/Console.h"
#include "support/Files.h"
#include "support/Groups.h"
#include "support/ScratchDir.h"

// Every element of a pair table, row by row: the same for either form of the table.
inline std::vector<double> elements(const PairScoreTable& t)
{
    std::vector<double> all(size_t(t.width()) * t.height());
    for (uint32_t y = 0; y < t.height(); ++y)
        t.fillRow(y, all.data() + size_t(y) * t.width());
    return all;
}

// A registry built node by node and a data holder over it.
struct PrecalcRun {
    UserSettings settings;
    ProteinHolder reg{settings};
    DataHolder data{settings};
    std::string output;  // console output of the last precalculation

    // Sizes both sides for the named groups, as the group-count and group-name commands do.
    void groups(const std::vector<std::string>& names) { korvel_test::setupGroups(settings, reg, names, &data); }
    ProteinNode* node(unsigned g, const std::string& name) { return reg.Get(g, name, true); }
    // Edge a -> b, and b -> a unless oneWay.
    void edge(unsigned g, const std::string& a, const std::string& b, bool oneWay = false)
    {
        ProteinNode* x = node(g, a);
        ProteinNode* y = node(g, b);
        x->successors.insert(y);
        y->predecessors.insert(x);
        x->neighbors.insert(y);
        y->neighbors.insert(x);
        if (!oneWay) {
            y->successors.insert(x);
            x->predecessors.insert(y);
        }
    }
    ProteinNode* byId(unsigned g, unsigned id) { return reg.nodesById[g][id - 1]; }

    // Settings, registry preparation and the data holder's precalculation.
    bool prepare()
    {
        settings.CheckAndApply();
        korvel_test::startCapture();
        const bool registryOk = reg.Prepare();
        fflush(stdout);
        const std::string registryOutput = korvel_test::stopCapture();
        if (!registryOk) {
            ADD_FAILURE() << "registry preparation failed:\n" << registryOutput;
            return false;
        }
        return precalc();
    }
    bool precalc()
    {
        korvel_test::startCapture();
        const bool ok = data.Precalc();
        fflush(stdout);
        output = korvel_test::stopCapture();
        return ok;
    }
    bool printed(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Every test runs in a scratch working directory: the precalculation reads and writes its
// work files relative to the current directory.
class PrecalcTest : public korvel_test::ScratchDirTest, protected PrecalcRun {};
