#pragma once

#include "episode/episode.h"
#include "episode/start_hash.h"
#include "humanoid/body_definition.h"
#include "humanoid/humanoid.h"
#include "humanoid/program_definition.h"

namespace gaitlab {

// How an episode starts its figure, from the start's key alone: standing on
// the ground as built, facing +z, at a spot within half a unit of the origin,
// unpushed, and every body shaken by small velocities. Episodes build their
// figures through it, and so does the lab that drops evolved figures, so
// that a figure there stands as its network met it in every episode.
class EpisodeStart {
  public:
    // Draws the spot; the velocities are drawn by shake, in this order,
    // because every start ever scored drew them so.
    EpisodeStart(const BodyDefinition& body, const StartKey& key);

    // Where the figure's frame stands; the push is none.
    const Placement& placement() const { return at; }
    // Gives every body of the just-built figure its start velocities; once.
    void shake(Humanoid& figure);

  private:
    StartStream stream;
    Placement at;
};

}  // namespace gaitlab
