// The Tone control's voicings as band targets: each voicing adds its offsets to the Effect value.
// (How the targets sound is covered by the steady-tone cases of the dynamics tests.)
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include "processor/BandDynamics.h"

namespace corvalis::test
{
namespace
{
TEST (Voicings, EveryVoicingAddsItsOffsetsToTheEffect)
{
    BandDynamics dynamics;

    for (const auto effect : {-20.0f, -6.3f, 0.0f, 12.5f, 20.0f})
    {
        for (int voicing = 0; voicing < 7; ++voicing)
        {
            dynamics.setBandGains (effect, voicing);

            for (size_t band = 0; band < 4; ++band)
                EXPECT_NEAR (dynamics.bandGainDb[band],
                             (double) effect + voicingOffsetsDb[(size_t) voicing][band], 1.0e-9)
                    << "Effect " << effect << ", voicing " << voicing << ", band " << band;
        }
    }
}

TEST (Voicings, IndexOutsideTheRangePlaysAsSharp)
{
    BandDynamics dynamics;

    for (const auto voicing : {-1, 7, 100, std::numeric_limits<int>::min()})
    {
        dynamics.setBandGains (3.0f, voicing);

        for (size_t band = 0; band < 4; ++band)
            EXPECT_NEAR (dynamics.bandGainDb[band], 3.0 + voicingOffsetsDb[sharp][band], 1.0e-9)
                << "voicing " << voicing << ", band " << band;
    }
}
} // namespace
} // namespace corvalis::test
