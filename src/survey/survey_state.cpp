/*
 * Starts from the built-in defaults and copies in four settings, which filled form entries may
 * later replace.
 */
#include "survey_state.h"

namespace survey {

SurveyState initialSurveyState(const Settings& settings) {
    SurveyState state;
    state.surveyor = settings.defaultSurveyor;
    state.recipient = settings.mailRecipient;
    state.sender = settings.mailSender;
    state.passCode = settings.mailPassword;
    return state;
}

} // namespace survey
