#pragma once

// A body the engine's exact solver gives up on within the first step: a
// block on a foot, resting flat on the ground under no constraint force
// mixing, whose four redundant contacts the solve cannot take ("LCP
// internal error, s <= 0"). The same body with any cfm above 0 stands.

namespace gaitlab::testing {

inline constexpr const char* kExactBlockBody = R"({
  "name": "exact-block",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 0, "solver": "exact", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -1,
  "segments": [
    {"name": "block", "shape": "box", "size": [1, 1, 1], "centre": [0, 0, 0],
     "mass": {"density": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [1, 0.5, 1], "centre": [0, -0.75, 0],
     "mass": {"density": 1}, "colour": [0.2, 0.2, 0.2, 1]}
  ],
  "joints": [
    {"name": "ankle", "kind": "hinge", "parent": "foot", "child": "block",
     "anchor": {"on": "foot", "at": [0, 1, 0]},
     "axes": [{"axis": [1, 0, 0], "stops": [-0.5, 0.5], "torque": 1}]}
  ],
  "channels": [{"joint": "ankle", "control": "torque"}],
  "senses": [{"kind": "jointAngle", "joint": "ankle"}],
  "torso": "block",
  "feet": ["foot"],
  "limits": {"anchorDrift": 0.75, "speed": 200}
})";

}  // namespace gaitlab::testing
