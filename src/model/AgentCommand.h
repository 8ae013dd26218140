#pragma once
#include <string>

// The state commands of one agent: a line per mapping (AGENT_MAPPING_k for group k - 1), then
// its attributes, AGENT_LASTOPERATOR last.
namespace AgentCommand {
inline const std::string MAPPING = "AGENT_MAPPING";
inline const std::string LIFE = "AGENT_LIFE";
inline const std::string HEALTH = "AGENT_HEALTH";
inline const std::string LAST_OPERATOR = "AGENT_LASTOPERATOR";
// AGENT_LASTOPERATOR names one of this many operators of the search; the round report counts
// successes in a table of this size.
constexpr unsigned OPERATOR_COUNT = 18;
} // namespace AgentCommand
