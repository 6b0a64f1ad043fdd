// The site position in a build without GNSS support: every request says so.
#include "site_position.h"

#include <stdexcept>

namespace survey {

namespace {

[[noreturn]] void refuse() {
    throw std::runtime_error("this build has no GNSS support (it was made without gpsd's libgps)");
}

} // namespace

void printReceiverFix(const Settings&, std::ostream&) {
    refuse();
}

void takeReceiverPosition(std::map<Entry, std::string>&, const Settings&, std::ostream&) {
    refuse();
}

SitePositionWaitFactory receiverPositionWaits(const Settings&, std::ostream&) {
    return {};
}

} // namespace survey
