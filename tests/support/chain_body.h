#pragma once

// A body file of `segments` boxes hung one below the other, each hinged to
// the one above it, driven and its angle sensed: as long a body as the
// count asks for, for the reader's bounds and its cost per segment. The
// lowest box is the foot and stands on the ground.

#include <nlohmann/json.hpp>
#include <string>

namespace gaitlab::testing {

inline std::string chainBody(int segments) {
    using nlohmann::json;
    json body = {
        {"name", "chain"},
        {"world",
         {{"gravity", -39.24},
          {"erp", 0.5},
          {"cfm", 1e-5},
          {"solver", "quickStep"},
          {"iterations", 10},
          {"autoDisable", false},
          {"contact",
           {{"friction", 1}, {"bounce", 0}, {"bounceVelocity", 0}, {"frictionFromLoad", true}}},
          {"selfContacts", false}}},
        {"ground", -(segments - 1) - 0.5},
        {"torso", "s0"},
        {"feet", {"s" + std::to_string(segments - 1)}},
        {"limits", {{"anchorDrift", 0.75}, {"speed", 200}}},
    };
    json parts = json::array(), joints = json::array(), channels = json::array();
    json senses = json::array({{{"kind", "clock"}, {"steps", 60}}});
    for (int i = 0; i < segments; ++i) {
        const std::string name = "s" + std::to_string(i);
        parts.push_back({{"name", name},
                         {"shape", "box"},
                         {"size", {0.5, 1, 0.5}},
                         {"centre", {0, -i, 0}},
                         {"mass", {{"density", 1}}},
                         {"colour", {0.5, 0.5, 0.5, 1}}});
        if (i == 0) continue;
        const std::string joint = "j" + std::to_string(i);
        joints.push_back({{"name", joint},
                          {"kind", "hinge"},
                          {"parent", "s" + std::to_string(i - 1)},
                          {"child", name},
                          {"anchor", {{"on", name}, {"at", {0, 1, 0}}}},
                          {"axes",
                           {{{"axis", {1, 0, 0}},
                             {"stops", {-0.5, 0.5}},
                             {"torque", 10},
                             {"target", {{"gain", 20}, {"fudge", 0.1}}}}}}});
        channels.push_back({{"joint", joint}, {"control", "target"}});
        senses.push_back({{"kind", "jointAngle"}, {"joint", joint}});
    }
    body["segments"] = parts;
    body["joints"] = joints;
    body["channels"] = channels;
    body["senses"] = senses;
    return body.dump(2);
}

}  // namespace gaitlab::testing
