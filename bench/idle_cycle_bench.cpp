// One lab idle cycle without drawing or the timer: every humanoid's control
// step, then one collision pass and one world step of 1/60 s.

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "humanoid/odehuman.h"
#include "physics/sim_world.h"

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;
// Limp, past the drop and the spawn push, so that timing starts with the
// figures lying on the slab; driven from the spawn on, many fling each
// other off the slab before they ever lie on it.
constexpr int kSettleCycles = 3 * 60;
// Every count times the same five simulated seconds after settling, so that
// the figures are compared in the same phase of their flailing.
constexpr int kTimedCycles = 5 * 60;
constexpr int kHiddenSpec[] = {1, 5};

// The lab program's scene with `count` figures spawned as `h` spawns them.
class LabFigures {
  public:
    explicit LabFigures(int count) : sim(kLabWorld, quietTime()) {
        // The slab as a bare geom: 30 x 1 x 30 at (0, -3, 0); the space owns it.
        dGeomSetPosition(dCreateBox(sim.getSpace(), 30, 1, 30), 0, -3, 0);
        resetRandom(1);
        for (int i = 0; i < count; ++i) {
            figures.push_back(std::make_unique<Humanoid>(sim.getWorld(), sim.getSpace(), 1.3f));
            networks.push_back(std::make_unique<NeuralNet>(NetVariant::Lab, kHumanoidInputs,
                                                           kHiddenSpec, kHumanoidOutputs, 0));
            figures.back()->setNetwork(networks.back().get());
        }
    }

    void idleCycle() {
        for (auto& figure : figures) figure->controlStep();
        sim.stepBy(kStep);
    }

    void limpCycle() { sim.stepBy(kStep); }

    // Figures still over the slab; those that walked off fall free and no
    // longer touch anything, which makes them cheap.
    int onSlab() const {
        int n = 0;
        for (const auto& figure : figures) {
            const dReal* at = dBodyGetPosition(figure->getBody());
            n += std::fabs(at[0]) <= 15 && std::fabs(at[2]) <= 15 && at[1] > -3.5;
        }
        return n;
    }

  private:
    TimeSources quietTime() {
        TimeSources time;
        time.out = &timerLine;  // the lab timer's start-up line
        return time;
    }

    std::ostringstream timerLine;
    SimWorld sim;
    // Destroyed in reverse: figures, then the networks they borrow, then the world.
    std::vector<std::unique_ptr<NeuralNet>> networks;
    std::vector<std::unique_ptr<Humanoid>> figures;
};

void BM_LabIdleCycle(benchmark::State& state) {
    LabFigures scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < kSettleCycles; ++i) scene.limpCycle();
    state.counters["onSlabBefore"] = scene.onSlab();
    for (auto _ : state) scene.idleCycle();
    state.counters["onSlabAfter"] = scene.onSlab();
}
BENCHMARK(BM_LabIdleCycle)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(kTimedCycles)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab
