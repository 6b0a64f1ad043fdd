#pragma once

#include <chrono>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "core/errors.h"
#include "position/site_fix.h"

namespace survey {

/// Why no site position could be had; the text is for the operator ("no fix after 20 s").
class PositionError : public EnvironmentError {
public:
    using EnvironmentError::EnvironmentError;
};

/// Where the site position comes from.
class PositionSource {
public:
    virtual ~PositionSource() = default;
    /// Blocks until the source has a fix that its rule accepts and returns it. Throws PositionError with the
    /// reason when the source cannot be reached, when the wait limit passes without such a fix, or soon after
    /// `stop` is requested.
    virtual SiteFix waitForFix(std::stop_token stop) = 0;
    /// The source in the operator's words, for progress messages: "gpsd on localhost:2947".
    virtual std::string description() const = 0;
    /// The longest time waitForFix waits for a fix.
    virtual std::chrono::milliseconds waitLimit() const = 0;
};

} // namespace survey
