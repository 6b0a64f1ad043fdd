/*
 * Turns the command line into one of four runs: the form window, a scan without a window, a mailed
 * report or a printed receiver position. runProgram parses first and then hands the options to one
 * run function, which creates its own Qt application object and loads the settings inside an
 * action, so that a failure there becomes an exit status. The headless runs pass their status
 * through statusWithOutputChecked, and the scan then ends the process instead of returning.
 */
#include "command_line.h"

#include <QApplication>
#include <QMessageBox>

#include <CLI/CLI.hpp>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/action_boundary.h"
#include "app/app_context.h"
#include "app/cancel_signals.h"
#include "app/command_line_form.h"
#include "app/desktop_open.h"
#include "app/headless_platform.h"
#include "app/scan_job.h"
#include "app/site_position.h"
#include "app/window_front_end.h"
#include "app/window_state.h"
#include "core/utf8_path.h"
#include "mail/report_mail.h"
#include "mail/report_sending.h"
#include "scan/scan_sequence.h"
#include "survey/customer_files.h"

#ifndef SURVEY_FORM_VERSION
// Pasted to the text before it as adjacent literals in set_version_flag, so a build that defines
// it must supply a quoted string.
#define SURVEY_FORM_VERSION "unknown"
#endif

namespace survey {

namespace {

// File options are kept as the UTF-8 text of the command line and become paths through pathFromUtf8.
std::optional<std::filesystem::path> optionalPath(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return pathFromUtf8(*text);
}

// addCommonOptions binds the parser to these members by reference, so the object has to live until
// parsing is over. An empty member means that the option was not given.
struct CommonOptions {
    std::optional<std::string> settingsFile;
    std::optional<std::uint64_t> seed;
};

// Only decimal digits, and no more than fit: CLI11's own unsigned conversion wraps "-1" around.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12x" leaves `stop` short of
    // `end`. For an unsigned type "-1" is an error at once, and 18446744073709551616, one above
    // the maximum, is reported as out of range.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

void addCommonOptions(CLI::App& command, CommonOptions& options) {
    command.add_option("--settings", options.settingsFile,
                       "Settings file (INI); secrets are read from secrets.ini beside it. "
                       "Default: $XDG_CONFIG_HOME/survey-form/settings.ini, else the embedded "
                       "demonstration settings");
    // The check runs before the callback, so a text that parseSeed rejects ends as a usage error
    // and does not quietly leave the seed unset, which would look like a run without --seed.
    command
        .add_option_function<std::string>(
            "--seed", [&options](const std::string& text) { options.seed = parseSeed(text); },
            "Seed for the pseudo-random profile values, for a reproducible run "
            "(default: seeded from the system, so every run differs)")
        ->type_name("UINT")
        ->check(CLI::Validator(
            [](std::string& text) {
                return parseSeed(text) ? std::string()
                                       : "a whole number from 0 to 18446744073709551615 is required";
            },
            "", "UINT"));
}

// A subcommand's help lists the program's own options too, since they may stand after the subcommand.
std::string programOptionsHelp(CLI::App& program) {
    std::string text = "Also here, as before the subcommand:\n";
    // get_option throws for a name it does not know, so both options must already be on the
    // program, under exactly these names.
    for (const char* name : {"--settings", "--seed"}) {
        const CLI::Option* option = program.get_option(name);
        text += "  " + option->get_name() + " " + option->get_type_name() + "  " + option->get_description() +
                "\n";
    }
    return text;
}

// Without a display the windowing toolkit aborts while it starts; say why and what works instead.
std::optional<std::string> missingDisplay(int argc, char** argv) {
#if defined(__linux__) || defined(__unix__)
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
            return std::nullopt;
    // One variable that is not empty is enough, and whether a display answers is not tested.
    // QT_QPA_PLATFORM counts too, since it can choose a platform that needs no display, such as
    // offscreen.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return std::nullopt;
    return "the form window needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).\n"
           "To run a Profile Scan without a window: survey-form scan --customer NAME --depth N "
           "(see survey-form scan --help)";
#else
    (void)argc;
    (void)argv;
    return std::nullopt;
#endif
}

int runWindow(int argc, char** argv, const CommonOptions& options) {
    if (const auto problem = missingDisplay(argc, argv)) {
        std::cerr << "survey-form: " << *problem << std::endl;
        return 1;
    }
    // No QApplication exists yet, so a failure here can only go to the error stream, not to a
    // message box.
    if (!runAction("Start-up", requireRuntimeFolderPlace, std::cerr))
        return 1;
    QApplication qt(argc, argv);
    // Left empty so that the context can be built inside the action below, where an exception from
    // loading the settings is caught. It is declared after `qt` and before `window`, so it is
    // destroyed after the window that uses it.
    std::optional<AppContext> context;
    const std::optional<std::string> failure = runActionReporting(
        "Start-up",
        [&] {
            context.emplace(loadSettings(optionalPath(options.settingsFile), std::cerr), options.seed,
                            std::make_unique<SleepPause>());
        },
        std::cerr);
    if (failure) {
        // Started from the desktop there may be no console to read it on.
        QMessageBox::critical(nullptr, QStringLiteral("Survey Form"), QString::fromStdString(*failure));
        return 1;
    }
    const auto window = createFormWindow(*context, std::cout, openOnDesktop);
    const std::filesystem::path stateFile = windowStateFile();
    restoreFormGeometry(*window, stateFile);
    window->show();
    const int status = qt.exec();
    // exec has returned by now, but the window object still exists, so its last geometry can be
    // read.
    saveFormGeometry(*window, stateFile, std::cerr);
    return status;
}

// The status of a subcommand once its standard output is flushed: a write there that failed (a full disk,
// a closed pipe) makes a successful run fail, since its output is lost or incomplete.
int statusWithOutputChecked(int status) {
    std::cout.flush();
    // The stream's error state is sticky, so an earlier failed write still shows here. fflush and
    // ferror cover C's own buffer, through which std::cout writes by default.
    const bool written = std::cout.good() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (written)
        return status;
    std::cerr << "survey-form: standard output could not be written; what it shows is incomplete"
              << std::endl;
    // Only success is overruled: 0 becomes 1, while a status that already tells of a failure, such
    // as 75 for a kept report, stays.
    return status == 0 ? 1 : status;
}

// Ends the process with `status` once the standard streams are flushed. For the end of a headless scan: its
// files are complete, flushed and renamed into place and the customer lock is released by then, and
// tearing down the Qt application and the libraries writes nothing but costs several milliseconds.
[[noreturn]] void exitWithoutTeardown(int status) {
    // std::_Exit runs no destructors or exit handlers and need not flush buffers, so text still
    // held in a stream would be lost without these calls.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

int runHeadlessScan(int argc, char** argv, const CommonOptions& options, std::map<Entry, std::string> texts,
                    bool receiverPosition) {
    // Has to come before the QApplication, whose constructor chooses the platform plugin.
    selectHeadlessPlatform();
    std::optional<StandInRuntimeFolder> runtimeFolder;
    if (!runAction(
            "Profile Scan", [&] { runtimeFolder.emplace(); }, std::cerr))
        return 1;
    QApplication qt(argc, argv);
    std::optional<AppContext> context;
    if (!runAction(
            "Profile Scan",
            [&] {
                context.emplace(loadSettings(optionalPath(options.settingsFile), std::cerr), options.seed,
                                std::make_unique<SleepPause>());
            },
            std::cerr))
        return 1;
    // Taken from the file clock so that it compares with file times. File systems may stamp from a
    // coarser clock than now() reads, so without the 50 ms margin a file written right after the
    // start could look older than the run.
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
    // Set by the job and read only after runJobToEnd returns. It stays false when the scan is
    // refused or ends by an exception, so a refusal that carries no failure still gives status 1.
    bool completed = false;
    // Needs the application object made above, since its watch relies on the event loop, and must
    // live until its exit status is read after the job.
    const CancelSignals stopSignals;
    const JobEnd end = runJobToEnd(
        "Profile Scan",
        [&, request = scanRequest(*context), equipment = context->scanEquipment()](JobServices& job) {
            // Must come before the form is built: the form gets its own copy of the texts, so a
            // position filled in later would not reach it.
            if (receiverPosition)
                takeReceiverPosition(texts, equipment.settings, std::cerr);
            CommandLineForm form(texts, std::cerr);
            const ActionOutcome outcome = runScanJob(request, equipment, form, job, std::cout, false);
            completed = !outcome.refused;
            return outcome;
        },
        std::cerr,
        [&](ActionJob& job) {
            // The description is set before the signals are connected, so a cancel by signal finds
            // its text ready. With no record to show, an empty SurveyState stands in.
            job.describeCancelWith([&](const JobEnd& jobEnd) {
                const SurveyState* record = scanRecord(jobEnd);
                return scanCancelledText(record ? *record : SurveyState{}, jobEnd.lastStep, started);
            });
            stopSignals.cancelOnSignal(job);
        });
    int status = completed && !end.failure ? 0 : 1;
    // A cancel overrides the status worked out above: 130 after Ctrl+C, 143 after a termination
    // request.
    if (end.cancelled) {
        std::cerr << end.cancelText << std::endl;
        status = stopSignals.exitStatus();
    }
    // Released by hand because exitWithoutTeardown skips the destructors of this function's
    // locals.
    runtimeFolder.reset();
    exitWithoutTeardown(statusWithOutputChecked(status));
}

struct SendReportOptions {
    std::optional<std::string> settingsFile;
    std::string from;
    std::string to;
    std::optional<std::string> report;
    std::optional<std::string> customer;
    bool outbox = false;
};

// --report names the file itself; --customer the report a scan wrote for that customer.
std::filesystem::path reportToSend(const SendReportOptions& options) {
    // The parser refuses --report together with --customer, so the order of these tests never has
    // to settle a conflict. With neither, the working folder's report is taken.
    if (options.report)
        return pathFromUtf8(*options.report);
    if (options.customer)
        return CustomerFiles(*options.customer).report();
    return workingFolderReport();
}

// The exit status of a report kept in the outbox for later (EX_TEMPFAIL).
constexpr int keptForLater = 75;

int runHeadlessSendReport(int argc, char** argv, const SendReportOptions& options) {
    // A core application is enough, as nothing here draws, so this run needs no display or
    // platform plugin.
    QCoreApplication qt(argc, argv);
    // Starts as failure and becomes 0 only at the end of the action. An exception other than
    // ReportKept skips that line and leaves 1, which is why the result of runAction is not looked
    // at.
    int status = 1;
    runAction(
        "Send Report",
        [&] {
            const Settings settings = loadSettings(optionalPath(options.settingsFile), std::cerr);
            SurveyState state = initialSurveyState(settings);
            // Like the form's entries: an empty text keeps the configured address.
            if (!options.from.empty())
                state.sender = options.from;
            if (!options.to.empty())
                state.recipient = options.to;
            Outbox outbox(Outbox::userOutbox());
            try {
                // This branch never calls reportToSend, so it works without a report file in the
                // working folder.
                if (options.outbox) {
                    const std::size_t sent = sendWaitingReports(state, settings, outbox);
                    std::cout << (sent == 0 ? std::string("nothing waiting in the outbox")
                                            : std::to_string(sent) + " waiting report(s) sent")
                              << std::endl;
                } else {
                    const SendReportOutcome outcome =
                        sendReport(state, settings, reportToSend(options), outbox);
                    if (outcome.sentFromOutbox > 0)
                        std::cout << outcome.sentFromOutbox << " waiting report(s) sent first" << std::endl;
                }
                status = 0;
            } catch (const ReportKept& kept) {
                // Caught inside the action so that a kept report ends with its own status, which
                // lets a calling script tell "will be sent later" from a plain failure.
                std::cerr << "Send Report: " << kept.what() << std::endl;
                status = keptForLater;
            }
        },
        std::cerr);
    return statusWithOutputChecked(status);
}

int runHeadlessPosition(int argc, char** argv, const std::optional<std::filesystem::path>& settingsFile) {
    QCoreApplication qt(argc, argv);
    // The action yields only success or failure: an exception from the settings or from the
    // receiver makes it false, and so the status 1.
    const bool found = runAction(
        "GNSS position",
        [&] {
            const Settings settings = loadSettings(settingsFile, std::cerr);
            printReceiverFix(settings, std::cout);
        },
        std::cerr);
    return statusWithOutputChecked(found ? 0 : 1);
}

} // namespace

int runProgram(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed standard output (a pipe into head) must not end a scan; the failed writes are ignored.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) must fail the write that crosses it, as a full disk does, not end the
    // program with its temporaries left behind: the write then fails with EFBIG, "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    CLI::App cli{"Survey Form: fill the survey form, run a Profile Scan, and get the profile data, four "
                 "maps, a PDF report and a ZIP archive in a folder named after the customer.\n"
                 "The profile values are synthesised from pseudo-random ranges, not measured.",
                 "survey-form"};
    cli.set_version_flag("--version", "survey-form " SURVEY_FORM_VERSION);
    // The run's options stand on the program itself; every subcommand hands what it does not know up to
    // it, so they count the same before and after the subcommand.
    CommonOptions common;
    addCommonOptions(cli, common);

    CLI::App* scan = cli.add_subcommand("scan", "Run a Profile Scan without a window; the options are the "
                                                "form's entries (an option left out is an empty entry)");
    // An option unknown to the subcommand goes up to the program, so "scan --seed 7" and "--seed 7
    // scan" set the same seed.
    scan->fallthrough();
    std::map<Entry, std::string> texts;
    struct EntryOption {
        const char* name;
        Entry entry;
        const char* description;
    };
    const std::array<EntryOption, 9> entryOptions{{
        {"--customer", Entry::customerName,
         "Customer Name: names the customer folder in the working folder and the files in it"},
        {"--surveyor", Entry::surveyorName,
         "Surveyor Name, printed in the report (default: survey/default_surveyor)"},
        {"--depth", Entry::depthRange, "Depth Range: the depth of the profile in metres, a whole number"},
        {"--lat", Entry::latitude,
         "Latitude of the site in decimal degrees (default: 12.918249), or gnss for the GNSS receiver's "
         "position through gpsd (with --lon gnss)"},
        {"--lon", Entry::longitude,
         "Longitude of the site in decimal degrees (default: 80.194524), or gnss for the GNSS "
         "receiver's position through gpsd (with --lat gnss)"},
        {"--from", Entry::senderAddress, "From Email id, the sender of a report mail (default: mail/sender)"},
        {"--passcode", Entry::passCode,
         "Pass Code, the mail password (default: mail/password in secrets.ini)"},
        {"--to", Entry::recipientAddress,
         "To Email id, the recipient of a report mail (default: mail/recipient)"},
        {"--location", Entry::locationName,
         "Location Name, printed in the report's titles (default: \" Zazer\")"},
    }};
    // values[i] belongs to entryOptions[i], so both arrays need the same length. The parser writes
    // through references to these strings, and an option left out leaves its string empty.
    std::array<std::string, 9> values;
    for (std::size_t i = 0; i < entryOptions.size(); ++i)
        scan->add_option(entryOptions[i].name, values[i], entryOptions[i].description)->type_name("TEXT");

    CLI::App* sendReport = cli.add_subcommand(
        "send-report", "Mail a report through the configured mail server (STARTTLS and a login; the "
                       "password comes from secrets.ini): profile.pdf from the working folder unless "
                       "--report or --customer names another");
    sendReport->fallthrough();
    SendReportOptions mailOptions;
    sendReport->add_option("--from", mailOptions.from,
                           "Sender address and login name (default: mail/sender)");
    sendReport->add_option("--to", mailOptions.to, "Recipient address (default: mail/recipient)");
    CLI::Option* reportOption =
        sendReport->add_option("--report", mailOptions.report, "The file to mail")->type_name("FILE");
    sendReport
        ->add_option("--customer", mailOptions.customer,
                     "Mail the report a Profile Scan wrote for this customer (NAME/NAME.pdf in the working "
                     "folder)")
        ->type_name("NAME")
        ->excludes(reportOption);
    // The exclusions turn --outbox with --report or --customer into a usage error. --customer is
    // looked up by name at this point, so it has to be added before.
    sendReport
        ->add_flag("--outbox", mailOptions.outbox,
                   "Send only the reports waiting in the outbox (kept there when the server could not be "
                   "reached), oldest first")
        ->excludes(reportOption)
        ->excludes("--customer");

    CLI::App* position = cli.add_subcommand(
        "position",
        "Print the GNSS receiver's position as gpsd reports it (gnss/gpsd, default localhost:2947), "
        "waiting at most gnss/wait_s for a fix");
    position->fallthrough();

    // Runs after addCommonOptions, because the footer is built from the options registered on the
    // program.
    for (CLI::App* command : {scan, sendReport, position})
        command->footer(programOptionsHelp(cli));

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version requests arrive as exceptions too, with code 0, and cli.exit prints
        // their text. They end with 0, or 1 if the output could not be written, while a real parse
        // error gives 2 whatever CLI11's own code is.
        const int status = cli.exit(error);
        return status == 0 ? statusWithOutputChecked(0) : 2;
    }

    if (scan->parsed()) {
        // Puts every entry in the map, with an empty text for an option left out, so the lookups
        // below add nothing.
        for (std::size_t i = 0; i < entryOptions.size(); ++i)
            texts[entryOptions[i].entry] = values[i];
        const bool gnssLatitude = isReceiverPositionWord(texts[Entry::latitude]);
        const bool gnssLongitude = isReceiverPositionWord(texts[Entry::longitude]);
        // "--lat gnss" with a numeric or missing --lon gives true against false and ends as a
        // usage error, before settings are loaded or a job starts.
        if (gnssLatitude != gnssLongitude) {
            std::cerr << "survey-form scan: --lat gnss and --lon gnss go together: the receiver gives both\n";
            return 2;
        }
        // The two flags are equal here, so the one for the latitude speaks for both.
        return runHeadlessScan(argc, argv, common, texts, gnssLatitude);
    }
    if (position->parsed())
        return runHeadlessPosition(argc, argv, optionalPath(common.settingsFile));
    if (sendReport->parsed()) {
        // Of the common options only the settings file matters to this run; the seed is not passed
        // on.
        mailOptions.settingsFile = common.settingsFile;
        return runHeadlessSendReport(argc, argv, mailOptions);
    }
    return runWindow(argc, argv, common);
}

} // namespace survey
