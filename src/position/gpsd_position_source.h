#pragma once

#include "position/fix_rule.h"
#include "position/gpsd_address.h"
#include "position/position_source.h"

namespace survey {

/// The site position from the GNSS receiver that gpsd serves, read with libgps.
/// The first epoch after connecting is only watched: gpsd may report it sentence by sentence, before the
/// receiver's error estimate and satellite count are in; a fix is taken from the next epoch on, a report
/// whose time stamp differs from the first one's, whether it is later or earlier.
class GpsdPositionSource final : public PositionSource {
public:
    GpsdPositionSource(GpsdAddress address, FixRule rule);

    SiteFix waitForFix(std::stop_token stop) override;
    std::string description() const override;
    std::chrono::milliseconds waitLimit() const override { return rule_.wait; }

private:
    GpsdAddress address_;
    FixRule rule_;
};

} // namespace survey
