#pragma once
// Scaffolding of the input tests: a registry with named groups and the fixture paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/BlastMatrixReader.h"
#include "input/NetworkReader.h"
#include "input/ProteinHolder.h"
#include "support/Console.h"
#include "support/Files.h"
#include "support/Groups.h"
#include "support/ScratchDir.h"

namespace korvel_test {

inline std::string fixture(const std::string& name)
{
    return testData("input/data/" + name);
}

// A registry with settings sized for the given group names, as the group commands leave it.
struct Registry {
    explicit Registry(const std::vector<std::string>& names, unsigned forceUndirected = 1)
    {
        settings.forceUndirectedEdges = forceUndirected;
        holder.reset(new ProteinHolder(settings));
        setupGroups(settings, *holder, names);
    }
    ProteinHolder* operator->() { return holder.get(); }
    ProteinHolder& operator*() { return *holder; }
    ProteinNode* node(unsigned g, const std::string& name) { return holder->Get(g, name, false); }
    bool edge(unsigned g, const std::string& a, const std::string& b)
    {
        ProteinNode* na = node(g, a);
        ProteinNode* nb = node(g, b);
        return na && nb && na->successors.count(nb) && nb->predecessors.count(na);
    }

    UserSettings settings;
    std::unique_ptr<ProteinHolder> holder;
};

} // namespace korvel_test
