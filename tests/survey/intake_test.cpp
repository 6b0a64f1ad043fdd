/*
 * Checks the way from the entries of a form to a SurveyState, with a FakeForm whose texts are set
 * directly. checkFormFilled decides whether there is anything to read, readFormEntries copies the
 * filled entries into the state step by step, and formRefusals lists what a scan could not use.
 * Empty entries leave the state as it was, so a state carries values from one form to the next,
 * and the start values of a new SurveyState show through wherever nothing was filled.
 */
#include <gtest/gtest.h>

#include "support/fake_form.h"
#include "survey/intake.h"

namespace survey {
namespace {

using testing::FakeForm;

TEST(Completeness, EmptyFormIsRefusedAndFocusStays) {
    FakeForm form;
    EXPECT_FALSE(checkFormFilled(form));
    EXPECT_FALSE(form.focused.has_value());
}

TEST(Completeness, AnyFilledEntryPassesAndFocusesCustomerName) {
    for (const Entry entry : allEntries) {
        SCOPED_TRACE(std::string(entryName(entry)));
        FakeForm form;
        // The check asks whether there is text, not whether the text is usable: a lone blank
        // passes.
        form.texts[entry] = " ";
        EXPECT_TRUE(checkFormFilled(form));
        // Focus goes to the customer name whichever entry was the filled one.
        EXPECT_EQ(form.focused, Entry::customerName);
    }
}

TEST(Intake, CopiesFilledEntriesExactlyAsTyped) {
    SurveyState state;
    FakeForm form;
    form.texts = {{Entry::customerName, " Acme Ltd "},
                  {Entry::surveyorName, "ravi"},
                  {Entry::depthRange, " 300 "},
                  {Entry::latitude, "13"},
                  {Entry::longitude, "80.5"},
                  {Entry::senderAddress, "from"},
                  {Entry::passCode, "p w"},
                  {Entry::recipientAddress, "to"},
                  {Entry::locationName, "Two Words"}};
    readFormEntries(form, state);
    EXPECT_EQ(state.customer, " Acme Ltd ");
    EXPECT_EQ(state.surveyor, "ravi");
    EXPECT_EQ(state.locationName, "Two Words");
    // Blanks around a number are ignored, unlike those around the customer name, which are kept.
    EXPECT_EQ(state.depthRange, 300);
    EXPECT_EQ(state.latitude, 13.0);
    // The text is made from the parsed number, not copied from the entry: "13" is read as 13.0 and
    // written as "13.0".
    EXPECT_EQ(state.latitudeText, "13.0");
    EXPECT_EQ(state.longitudeText, "80.5");
    EXPECT_EQ(state.sender, "from");
    EXPECT_EQ(state.passCode, "p w");
    EXPECT_EQ(state.recipient, "to");
}

TEST(Intake, EmptyEntriesKeepEarlierValues) {
    SurveyState state;
    FakeForm first;
    first.texts = {{Entry::customerName, "Acme"}, {Entry::depthRange, "50"}, {Entry::latitude, "11.5"}};
    readFormEntries(first, state);
    FakeForm second;
    second.texts = {{Entry::recipientAddress, "new@site"}};
    readFormEntries(second, state);
    EXPECT_EQ(state.customer, "Acme");
    EXPECT_EQ(state.depthRange, 50);
    EXPECT_EQ(state.latitudeText, "11.5");
    // Neither form filled the longitude or the location name, so these two are still the start
    // values of a new SurveyState.
    EXPECT_EQ(state.longitudeText, "80.194524");
    EXPECT_EQ(state.locationName, " Zazer");
    EXPECT_EQ(state.recipient, "new@site");
}

TEST(Intake, OnlyPassCodeChangesOnlyPasscode) {
    SurveyState state;
    state.sender = "configured@site";
    FakeForm form;
    form.texts = {{Entry::passCode, "secret"}};
    readFormEntries(form, state);
    EXPECT_EQ(state.passCode, "secret");
    EXPECT_EQ(state.sender, "configured@site");
    // An empty entry leaves the optional unset; it does not store an empty text, which would look
    // like a value that was given.
    EXPECT_FALSE(state.customer.has_value());
    EXPECT_FALSE(state.recipient.has_value());
    EXPECT_EQ(state.locationName, " Zazer");
    EXPECT_EQ(state.depthRange, 300);
    EXPECT_EQ(state.latitudeText, "12.918249");
    EXPECT_EQ(state.longitudeText, "80.194524");
}

// A bad number stops the intake at its step: the steps before it stay applied, the later ones do not run.
TEST(Intake, BadNumberLeavesEarlierStepsApplied) {
    struct Case {
        const char* name;
        const char* depth;
        const char* latitude;
        const char* longitude;
        std::int64_t depthRange;
        double latitudeValue;
        const char* latitudeText;
    };
    // Depth is read first, then latitude, then longitude. With "40" and "12,5" the state ends with
    // depth 40 and the start latitude 12.918249. In the last row latitude 13 is already stored
    // when "81 E" fails, yet its text is still "12.918249": the text is not updated until the
    // longitude has been read too.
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
        form.texts = {{Entry::customerName, "Acme"},   {Entry::surveyorName, "Ravi"},
                      {Entry::locationName, "Site"},   {Entry::depthRange, c.depth},
                      {Entry::latitude, c.latitude},   {Entry::longitude, c.longitude},
                      {Entry::recipientAddress, "to"}, {Entry::passCode, "pw"}};
        EXPECT_THROW(readFormEntries(form, state), NumberEntryError);
        EXPECT_EQ(state.customer, "Acme");
        EXPECT_EQ(state.surveyor, "Ravi");
        // The location name is applied before the numbers, although the form's order, which the
        // refusals follow, puts it after them.
        EXPECT_EQ(state.locationName, "Site");
        EXPECT_EQ(state.depthRange, c.depthRange);
        EXPECT_EQ(state.latitude, c.latitudeValue);
        EXPECT_EQ(state.latitudeText, c.latitudeText);
        EXPECT_EQ(state.longitude, 80.194524);
        // Recipient and pass code come after the numbers, so a bad number leaves both unset.
        EXPECT_FALSE(state.recipient.has_value());
        EXPECT_FALSE(state.passCode.has_value());
    }
}

TEST(Intake, StartValuesComeFromSettings) {
    Settings settings;
    settings.defaultSurveyor = "Default Surveyor";
    settings.mailSender = "sender@site";
    settings.mailRecipient = "office@site";
    settings.mailPassword = "pw";
    const SurveyState state = initialSurveyState(settings);
    EXPECT_EQ(state.surveyor, "Default Surveyor");
    EXPECT_EQ(state.sender, "sender@site");
    EXPECT_EQ(state.recipient, "office@site");
    EXPECT_EQ(state.passCode, "pw");
    // None of the four settings above covers the customer, the location or the depth, so these
    // stay as in a new state.
    EXPECT_FALSE(state.customer.has_value());
    EXPECT_EQ(state.locationName, " Zazer");
    EXPECT_EQ(state.depthRange, 300);
}

// Everything a scan cannot use is found at once, one reason for each entry, in the order of the form.
TEST(Intake, RefusalsListEveryUnusableEntryInFormOrder) {
    struct Case {
        const char* name;
        std::map<Entry, std::string> texts;
        std::vector<std::pair<Entry, std::string>> refusals;
    };
    const std::map<Entry, std::string> good{{Entry::customerName, "Acme"}, {Entry::depthRange, "300"}};
    // insert() skips keys that are already present, so a case's own entry wins: with a depth range
    // of "1.5" the map keeps "1.5" and gains just the customer "Acme".
    const auto with = [&](std::map<Entry, std::string> more) {
        more.insert(good.begin(), good.end());
        return more;
    };
    // A single comma is answered with the corrected number, as 80.194524, while "12,5,1" has no
    // such reading and gets the general text. The case with three entries expects four refusals:
    // it does not go through `with`, so its depth range is empty, and that is refused even though
    // a new state holds 300.
    const Case cases[] = {
        {"a usable form", with({{Entry::latitude, "13"}, {Entry::longitude, " -80.5 "}}), {}},
        {"a decimal comma",
         with({{Entry::longitude, "80,194524"}}),
         {{Entry::longitude, "Longitude '80,194524' has a decimal comma: use a decimal point: 80.194524"}}},
        {"a comma that is no decimal comma",
         with({{Entry::latitude, "12,5,1"}}),
         {{Entry::latitude, "Latitude must be a number of degrees from -90 to 90, got '12,5,1'"}}},
        {"the first scan without a customer",
         {{Entry::depthRange, "300"}},
         {{Entry::customerName, "no customer name yet: fill Customer Name for the first scan"}}},
        {"three entries, the last ones first in the form",
         {{Entry::locationName, "\x1b"}, {Entry::latitude, "91"}, {Entry::customerName, "a/b"}},
         {{Entry::customerName,
           "Customer Name contains '/'; it must name a single folder in the working folder"},
          {Entry::depthRange, "Depth Range is empty: it must be a whole number of metres from 2 up"},
          {Entry::latitude, "Latitude must be a number of degrees from -90 to 90, got 91"},
          {Entry::locationName, "Location Name holds the control character U+001B (character 1)"}}},
        {"an unreadable number is refused once, not also for its range",
         with({{Entry::depthRange, "1.5"}}),
         {{Entry::depthRange, "Depth Range must be a whole number of metres from 2 up, got '1.5'"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form;
        form.texts = c.texts;
        // Having no customer in the state is what makes this a first scan. It can be const because
        // checking a form does not apply it.
        const SurveyState state;
        std::vector<std::pair<Entry, std::string>> found;
        // value() throws for a refusal that names no entry, so one about a setting would fail the
        // case here.
        for (const Refusal& refusal : formRefusals(form, state, Settings{}))
            found.emplace_back(refusal.entry.value(), refusal.reason);
        EXPECT_EQ(found, c.refusals);
        EXPECT_FALSE(state.customer.has_value());
    }
}

} // namespace
} // namespace survey
