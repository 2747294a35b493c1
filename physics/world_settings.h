#pragma once

#include <limits>

#include "names/name_table.h"

namespace gaitlab {

enum class Solver {
    QuickStep,  // iterative; `iterations` sweeps
    Exact,      // ODE's dWorldStep: a direct solve, no iteration count
};
inline constexpr auto kSolverNames =
    nameTable<Solver>("solver", {{Solver::QuickStep, "quickStep"}, {Solver::Exact, "exact"}});

// How the collision pass finds the pairs of geoms that may touch. Each kind
// visits the pairs in its own order, so contacts reach the solver in another
// order and a run's trajectory differs from the simple space's.
enum class SpaceKind {
    Simple,         // every pair tested; cost grows with the square of the geoms
    Hash,           // a multi-resolution grid (levels below); geoms bigger than its
                    // largest cell are tested against every other geom
    SweepAndPrune,  // sorted along x, then z and y (the ground is the x-z plane)
};
inline constexpr auto kSpaceNames = nameTable<SpaceKind>(
    "space",
    {{SpaceKind::Simple, "simple"}, {SpaceKind::Hash, "hash"}, {SpaceKind::SweepAndPrune, "sap"}});

// How two touching geoms push on each other.
struct ContactSurface {
    double friction;        // Coulomb mu; infinite means contacts never slide
    double bounce;          // 0 turns bouncing off
    double bounceVelocity;  // slower impacts do not bounce
    // Friction proportional to each contact's normal force (ODE's
    // approximation 1) rather than a fixed force limit of `friction`.
    bool frictionFromLoad;
};

// Everything in which physics worlds differ, side by side. A program's or an
// episode's world is its body file's "world" block (bodies/lab.json and
// bench.json hold the lab's and the bench's), with the crowd options'
// fields below as its command line sets them.
struct WorldSettings {
    float gravity;  // along y, world units per second squared
    float erp;      // the solver's error reduction
    float cfm;      // constraint force mixing
    Solver solver;
    int iterations;    // QuickStep sweeps
    bool autoDisable;  // bodies that stay slow for a few steps rest until touched
    ContactSurface contact;
    // Contacts between two segments of one figure. Segments joined to each
    // other never touch either way; they overlap at their joints by design.
    bool selfContacts;
    // The crowd options; the defaults are how both programs have always run.
    SpaceKind space = SpaceKind::Simple;
    // Threads that step the world's islands; 1 steps them on the caller's.
    // Collision always runs on the caller's thread: this build of the engine
    // has no thread-safe collision.
    int stepThreads = 1;
    // How fast the solver may push apart geoms that overlap (units a second),
    // and how deep they may overlap before it pushes at all: the engine's own
    // defaults (no limit, no layer) unless a crowd option sets them.
    double contactMaxCorrectingSpeed = std::numeric_limits<double>::infinity();
    double contactSurfaceLayer = 0;
};

// Bodies rest after this many slow steps, when their squared linear and
// angular speeds stay at or below the threshold.
inline constexpr int kAutoDisableSteps = 5;
inline constexpr double kAutoDisableSquaredSpeed = 0.1;
inline constexpr int kMaxContactsPerPair = 4;

// A hash space's cells are cubes of 2^level units. A figure's segments span
// 1.3 to 2.9 units whichever way they turn, so they sit in cells of 2 or 4;
// a cell of 1 holds nothing and larger cells would only gather more pairs.
// The slab (30 units) exceeds the largest cell and is tested against every
// geom, which costs what it must anyway: every figure stands on it.
inline constexpr int kHashMinLevel = 1;
inline constexpr int kHashMaxLevel = 2;

// More step threads than this is a mistake on any machine the lab runs on.
inline constexpr int kMaxStepThreads = 64;

}  // namespace gaitlab
