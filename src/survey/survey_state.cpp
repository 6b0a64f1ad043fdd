#include "survey_state.h"

namespace survey {

SurveyState initialSurveyState(const Settings& settings) {
    SurveyState state;
    state.SurveyorName = settings.defaultSurveyor;
    state.toaddr = settings.mailRecipient;
    state.fromaddr = settings.mailSender;
    state.passcode = settings.mailPassword;
    return state;
}

} // namespace survey
