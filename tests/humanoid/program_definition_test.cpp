// The lab's and the bench's worlds, which their body files hold: the values
// the programs have always run with, bit for bit, and the files' text as run
// directories recorded it.
#include "humanoid/program_definition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "humanoid/body_library.h"

namespace gaitlab {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

struct ProgramWorld {
    const char* body;
    const ProgramDefinition& (*program)();
    WorldSettings world;
    // A run records its body's hash and will not resume under another.
    std::uint64_t hash;
};

const ProgramWorld kPrograms[] = {
    {"lab", labProgram,
     WorldSettings{
         .gravity = -39.24f,
         .erp = 0.8f,
         // The single-precision engine's default, which a double-precision
         // engine would not give.
         .cfm = 1e-5f,
         .solver = Solver::QuickStep,
         .iterations = 5,
         .autoDisable = true,
         // Floats widened: the single-precision engine's values.
         .contact = {kInfinite, 0.1f, 0.1f, false},
         .selfContacts = true,
     },
     0x6b8699f8504f6153},
    {"bench", benchProgram,
     WorldSettings{
         .gravity = -29.43f,
         .erp = 0.6f,
         .cfm = 0.01f,
         .solver = Solver::QuickStep,
         .iterations = 5,
         .autoDisable = true,
         .contact = {kInfinite, 0.1f, 0.1f, false},
         .selfContacts = true,
     },
     0x696558d93eafce7a},
};

TEST(ProgramDefinition, TheLabAndTheBenchRunTheWorldsTheyAlwaysHave) {
    for (const ProgramWorld& p : kPrograms) {
        SCOPED_TRACE(p.body);
        const WorldSettings& world = p.program().world;
        EXPECT_EQ(world.gravity, p.world.gravity);
        EXPECT_EQ(world.erp, p.world.erp);
        EXPECT_EQ(world.cfm, p.world.cfm);
        EXPECT_EQ(world.solver, p.world.solver);
        EXPECT_EQ(world.iterations, p.world.iterations);
        EXPECT_EQ(world.autoDisable, p.world.autoDisable);
        EXPECT_EQ(world.contact.friction, p.world.contact.friction);
        EXPECT_EQ(world.contact.bounce, p.world.contact.bounce);
        EXPECT_EQ(world.contact.bounceVelocity, p.world.contact.bounceVelocity);
        EXPECT_EQ(world.contact.frictionFromLoad, p.world.contact.frictionFromLoad);
        EXPECT_EQ(world.selfContacts, p.world.selfContacts);
        // The crowd options' rows are the defaults unless a command line
        // sets them.
        EXPECT_EQ(world.space, SpaceKind::Simple);
        EXPECT_EQ(world.stepThreads, 1);
        EXPECT_EQ(world.contactMaxCorrectingSpeed, kInfinite);
        EXPECT_EQ(world.contactSurfaceLayer, 0);
        EXPECT_EQ(builtInBody(p.body)->hash, p.hash);
    }
}

}  // namespace
}  // namespace gaitlab
