#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brain/net_definition.h"
#include "humanoid/body_definition.h"
#include "humanoid/program_definition.h"
#include "names/name_table.h"

namespace gaitlab {

enum class NetKind { Lab, Bench };

inline constexpr auto kNetNames =
    nameTable<NetKind>("net", {{NetKind::Lab, "lab", "one hidden layer of 5, bipolar sigmoid"},
                               {NetKind::Bench, "bench", "five hidden layers of 10, sine"}});

// The body an episode runs, as a command line chose it and a run records it.
struct BodyChoice {
    std::string name;  // a built-in body's name, or the file it was read from
    std::shared_ptr<const BodyDefinition> definition;
    // Runs recorded before run.json held their body's definition name a
    // built-in body only; such a run writes its settings as it always has,
    // so that it still resumes.
    bool recordedByName = false;
};

// A built-in body's name or a body file's path. Throws as loadBody does.
BodyChoice chooseBody(const std::string& nameOrPath);

// The body as an episode drives it: every channel under `control` when one
// is given, reading the body's sense set `senseSet` when one is named.
// Throws std::invalid_argument for a body that cannot: no target settings,
// no such sense set.
std::shared_ptr<const BodyDefinition> drivenBody(const BodyChoice& body,
                                                 std::optional<ControlMode> control,
                                                 const std::string& senseSet);

// The evolved network for a body: the kind's hidden layers (or `hidden`),
// activation and weight rule, the body's senses in and channels out. Evolved
// networks carry no offspring genome.
NetDefinition evolvedNetworkFor(const BodyDefinition& body, NetKind net,
                                const std::vector<int>& hidden);

// Hidden layer sizes from "16,16"; throws std::invalid_argument naming what
// is wrong.
std::vector<int> parseHiddenSizes(const std::string& text);

// An episode's world: the body's physics, never resting a body (a figure that
// stood still would freeze upright and ignore its network).
WorldSettings episodeWorld(const BodyDefinition& body);

}  // namespace gaitlab
