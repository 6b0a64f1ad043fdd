#pragma once

#include <QImage>

#include <ostream>
#include <string>
#include <utility>

#include "maps/map_image_files.h"
#include "maps/profile_maps.h"
#include "survey/survey_state.h"

namespace survey::testing {

/// The maps of `state` worked out, drawn and saved as a scan does, all on the calling thread: the images go
/// to 1.png to 4.png in the customer folder and, as each is rendered, to `handOff`.
inline void saveProfileMaps(const SurveyState& state, std::ostream& out, const FigureHandOff& handOff = {},
                            MapsHeadStart* headStart = nullptr) {
    ProfileMaps maps = workOutProfileMaps(state, out);
    MapImageFiles files(CustomerFiles::ofRecord(state).value());
    drawProfileMaps(
        std::move(maps),
        [&](const std::string& file, QImage image) {
            files.add(file, image);
            if (handOff)
                handOff(file, std::move(image));
        },
        headStart);
    files.finish();
}

} // namespace survey::testing
