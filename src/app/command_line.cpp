#include "command_line.h"

#include <QApplication>
#include <QDesktopServices>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "app/action_boundary.h"
#include "app/app_context.h"
#include "app/command_line_form.h"
#include "app/event_loop_pause.h"
#include "app/window_front_end.h"
#include "mail/report_mail.h"
#include "maps/figure_registry.h"
#include "scan/scan_sequence.h"

#ifndef SURVEY_FORM_VERSION
#define SURVEY_FORM_VERSION "unknown"
#endif

namespace survey {

namespace {

struct CommonOptions {
    std::optional<std::filesystem::path> settingsFile;
    std::optional<std::uint64_t> seed;
};

void addCommonOptions(CLI::App& command, CommonOptions& options) {
    command.add_option("--settings", options.settingsFile,
                       "Settings file (INI); secrets are read from secrets.ini beside it. "
                       "Default: $XDG_CONFIG_HOME/survey-form/settings.ini, else the embedded "
                       "demonstration settings");
    command.add_option("--seed", options.seed,
                       "Seed for the pseudo-random profile values, for a reproducible run "
                       "(default: seeded from the system, so every run differs)");
}

int runWindow(int argc, char** argv, const CommonOptions& options) {
    QApplication qt(argc, argv);
    std::optional<AppContext> context;
    if (!runAction(
            "Start-up",
            [&] {
                context.emplace(loadSettings(options.settingsFile, std::cerr), options.seed,
                                std::make_unique<EventLoopPause>());
            },
            std::cerr))
        return 1;
    const auto window =
        createFormWindow(*context, std::cout, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    window->show();
    return qt.exec();
}

int runHeadlessScan(int argc, char** argv, const CommonOptions& options,
                    const std::map<Entry, std::string>& texts) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    bool completed = false;
    runAction(
        "Profile Scan",
        [&] {
            AppContext context(loadSettings(options.settingsFile, std::cerr), options.seed,
                               std::make_unique<SleepPause>());
            CommandLineForm form(texts, std::cerr);
            ScanServices services = context.scanServices(std::cout, false);
            completed = scanForMaps(context.state(), form, services);
        },
        std::cerr);
    discardProfileMaps();
    std::cout.flush();
    return completed ? 0 : 1;
}

struct SendReportOptions {
    std::optional<std::filesystem::path> settingsFile;
    std::string from;
    std::string to;
};

int runHeadlessSendReport(int argc, char** argv, const SendReportOptions& options) {
    QCoreApplication qt(argc, argv);
    const bool sent = runAction(
        "Send Report",
        [&] {
            const Settings settings = loadSettings(options.settingsFile, std::cerr);
            SurveyState state = initialSurveyState(settings);
            // Like the form's entries: an empty text keeps the configured address.
            if (!options.from.empty())
                state.fromaddr = options.from;
            if (!options.to.empty())
                state.toaddr = options.to;
            emailReport(state, settings);
        },
        std::cerr);
    return sent ? 0 : 1;
}

} // namespace

int runProgram(int argc, char** argv) {
    CLI::App cli{"Survey Form: fill the survey form, run a Profile Scan, and get the profile data, four "
                 "maps, a PDF report and a ZIP archive in a folder named after the customer.\n"
                 "The profile values are synthesised from pseudo-random ranges, not measured.",
                 "survey-form"};
    cli.set_version_flag("--version", "survey-form " SURVEY_FORM_VERSION);
    CommonOptions windowOptions;
    addCommonOptions(cli, windowOptions);

    CLI::App* scan = cli.add_subcommand("scan", "Run a Profile Scan without a window; the options are the "
                                                "form's entries (an option left out is an empty entry)");
    CommonOptions scanOptions;
    addCommonOptions(*scan, scanOptions);
    std::map<Entry, std::string> texts;
    const std::array<std::pair<const char*, Entry>, 9> entryOptions{{
        {"--customer", Entry::name_field},
        {"--surveyor", Entry::course_field},
        {"--depth", Entry::sem_field},
        {"--lat", Entry::form_no_field},
        {"--lon", Entry::contact_no_field},
        {"--from", Entry::From_email_id_field},
        {"--passcode", Entry::mailCode_id_field},
        {"--to", Entry::To_email_id_field},
        {"--location", Entry::address_field},
    }};
    std::array<std::string, 9> values;
    for (std::size_t i = 0; i < entryOptions.size(); ++i)
        scan->add_option(entryOptions[i].first, values[i]);

    CLI::App* sendReport = cli.add_subcommand(
        "send-report", "Mail profile.pdf from the working folder through the configured mail server "
                       "(STARTTLS and a login; the password comes from secrets.ini)");
    SendReportOptions mailOptions;
    sendReport->add_option("--settings", mailOptions.settingsFile,
                           "Settings file (INI); secrets are read from secrets.ini beside it");
    sendReport->add_option("--from", mailOptions.from,
                           "Sender address and login name (default: mail/sender)");
    sendReport->add_option("--to", mailOptions.to, "Recipient address (default: mail/recipient)");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = cli.exit(error);
        return status == 0 ? 0 : 2;
    }

    if (scan->parsed()) {
        for (std::size_t i = 0; i < entryOptions.size(); ++i)
            texts[entryOptions[i].second] = values[i];
        return runHeadlessScan(argc, argv, scanOptions, texts);
    }
    if (sendReport->parsed())
        return runHeadlessSendReport(argc, argv, mailOptions);
    return runWindow(argc, argv, windowOptions);
}

} // namespace survey
