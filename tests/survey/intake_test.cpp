#include <gtest/gtest.h>

#include "support/fake_form.h"
#include "survey/intake.h"

namespace survey {
namespace {

using testing::FakeForm;

TEST(Completeness, EmptyFormIsRefusedAndFocusStays) {
    FakeForm form;
    EXPECT_FALSE(insert(form));
    EXPECT_FALSE(form.focused.has_value());
}

TEST(Completeness, AnyFilledEntryPassesAndFocusesCustomerName) {
    for (const Entry entry : allEntries) {
        SCOPED_TRACE(std::string(entryName(entry)));
        FakeForm form;
        form.texts[entry] = " ";
        EXPECT_TRUE(insert(form));
        EXPECT_EQ(form.focused, Entry::name_field);
    }
}

TEST(Intake, CopiesFilledEntriesExactlyAsTyped) {
    SurveyState state;
    FakeForm form;
    form.texts = {{Entry::name_field, " Acme Ltd "},  {Entry::course_field, "ravi"},
                  {Entry::sem_field, " 300 "},        {Entry::form_no_field, "13"},
                  {Entry::contact_no_field, "80.5"},  {Entry::From_email_id_field, "from"},
                  {Entry::mailCode_id_field, "p w"},  {Entry::To_email_id_field, "to"},
                  {Entry::address_field, "Two Words"}};
    InputFromUnit(form, state);
    EXPECT_EQ(state.CustomerName, " Acme Ltd ");
    EXPECT_EQ(state.SurveyorName, "ravi");
    EXPECT_EQ(state.placeName, "Two Words");
    EXPECT_EQ(state.maY, 300);
    EXPECT_EQ(state.lat, 13.0);
    EXPECT_EQ(state.lat_str, "13.0");
    EXPECT_EQ(state.lon_str, "80.5");
    EXPECT_EQ(state.fromaddr, "from");
    EXPECT_EQ(state.passcode, "p w");
    EXPECT_EQ(state.toaddr, "to");
}

TEST(Intake, EmptyEntriesKeepEarlierValues) {
    SurveyState state;
    FakeForm first;
    first.texts = {{Entry::name_field, "Acme"}, {Entry::sem_field, "50"}, {Entry::form_no_field, "11.5"}};
    InputFromUnit(first, state);
    FakeForm second;
    second.texts = {{Entry::To_email_id_field, "new@site"}};
    InputFromUnit(second, state);
    EXPECT_EQ(state.CustomerName, "Acme");
    EXPECT_EQ(state.maY, 50);
    EXPECT_EQ(state.lat_str, "11.5");
    EXPECT_EQ(state.lon_str, "80.194524");
    EXPECT_EQ(state.placeName, " Zazer");
    EXPECT_EQ(state.toaddr, "new@site");
}

TEST(Intake, OnlyPassCodeChangesOnlyPasscode) {
    SurveyState state;
    state.fromaddr = "configured@site";
    FakeForm form;
    form.texts = {{Entry::mailCode_id_field, "secret"}};
    InputFromUnit(form, state);
    EXPECT_EQ(state.passcode, "secret");
    EXPECT_EQ(state.fromaddr, "configured@site");
    EXPECT_FALSE(state.CustomerName.has_value());
    EXPECT_FALSE(state.toaddr.has_value());
    EXPECT_EQ(state.placeName, " Zazer");
    EXPECT_EQ(state.maY, 300);
    EXPECT_EQ(state.lat_str, "12.918249");
    EXPECT_EQ(state.lon_str, "80.194524");
}

// A bad number stops the intake at its step: the steps before it stay applied, the later ones do not run.
TEST(Intake, BadNumberLeavesEarlierStepsApplied) {
    struct Case {
        const char* name;
        const char* depth;
        const char* latitude;
        const char* longitude;
        std::int64_t maY;
        double lat;
        const char* lat_str;
    };
    const Case cases[] = {
        {"depth with a decimal point", "300.0", "13", "81", 300, 12.918249, "12.918249"},
        {"depth with a unit", "40 m", "13", "81", 300, 12.918249, "12.918249"},
        {"latitude with a decimal comma", "40", "12,5", "81", 40, 12.918249, "12.918249"},
        {"longitude with a unit", "40", "13", "81 E", 40, 13.0, "12.918249"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyState state;
        FakeForm form;
        form.texts = {{Entry::name_field, "Acme"},        {Entry::course_field, "Ravi"},
                      {Entry::address_field, "Site"},     {Entry::sem_field, c.depth},
                      {Entry::form_no_field, c.latitude}, {Entry::contact_no_field, c.longitude},
                      {Entry::To_email_id_field, "to"},   {Entry::mailCode_id_field, "pw"}};
        EXPECT_THROW(InputFromUnit(form, state), NumberEntryError);
        EXPECT_EQ(state.CustomerName, "Acme");
        EXPECT_EQ(state.SurveyorName, "Ravi");
        EXPECT_EQ(state.placeName, "Site");
        EXPECT_EQ(state.maY, c.maY);
        EXPECT_EQ(state.lat, c.lat);
        EXPECT_EQ(state.lat_str, c.lat_str);
        EXPECT_EQ(state.lon, 80.194524);
        EXPECT_FALSE(state.toaddr.has_value());
        EXPECT_FALSE(state.passcode.has_value());
    }
}

TEST(Intake, StartValuesComeFromSettings) {
    Settings settings;
    settings.defaultSurveyor = "Default Surveyor";
    settings.mailSender = "sender@site";
    settings.mailRecipient = "office@site";
    settings.mailPassword = "pw";
    const SurveyState state = initialSurveyState(settings);
    EXPECT_EQ(state.SurveyorName, "Default Surveyor");
    EXPECT_EQ(state.fromaddr, "sender@site");
    EXPECT_EQ(state.toaddr, "office@site");
    EXPECT_EQ(state.passcode, "pw");
    EXPECT_FALSE(state.CustomerName.has_value());
    EXPECT_EQ(state.placeName, " Zazer");
    EXPECT_EQ(state.maY, 300);
}

} // namespace
} // namespace survey
