/*
 * Runs an SMTP server script as a child process for mail tests and reads back what it recorded.
 * The constructor turns the options into command-line arguments, starts the script and takes the
 * port from the first line of its standard output. After that the script's logs and message files
 * in a temporary folder are the only record of the traffic, and each query reads them afresh.
 * Peers with TLS also need certificates, which openssl makes on first use and the whole test
 * program then shares. The destructor closes the child's standard input and kills it if it
 * lingers.
 */
#include "smtp_peer.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "support/file_bytes.h"

namespace survey::testing {

namespace {

// For error texts only: the arguments are joined by blanks without shell quoting, so one that
// contains a blank looks like two.
std::string quoted(const QString& program, const QStringList& arguments) {
    return (program + ' ' + arguments.join(' ')).toStdString();
}

// Works in three openssl steps that build on each other's files in `dir`: a self-signed CA, a key
// with a signing request, then the certificate signed by that CA. The file names are relative, so
// each step must run with `dir` as its working folder.
void makeCertificate(const std::filesystem::path& dir, const std::string& name, const std::string& caName) {
    const QString ca = QString::fromStdString(caName);
    const QString leaf = QString::fromStdString(name);
    // -nodes leaves the private keys unencrypted; otherwise openssl would ask for a passphrase.
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    runTool("openssl",
            QStringList{"req", "-x509"} + ecKey +
                QStringList{"-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj", "/CN=" + ca,
                            "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"},
            dir);
    runTool("openssl",
            QStringList{"req", "-new"} + ecKey +
                QStringList{"-keyout", leaf + ".key", "-out", leaf + ".csr", "-subj", "/CN=localhost"},
            dir);
    std::ofstream(dir / (name + ".ext")) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                            "basicConstraints=CA:FALSE\n"
                                            "keyUsage=critical,digitalSignature\n"
                                            "extendedKeyUsage=serverAuth\n";
    runTool("openssl",
            {"x509", "-req", "-in", leaf + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
             "-CAcreateserial", "-out", leaf + ".pem", "-days", "2", "-extfile", leaf + ".ext"},
            dir);
}

// Both server certificates carry the same subject and extensions and differ in their issuer, so a
// client that trusts only `ca` can refuse the rogue one for no other reason.
TestCertificates makeCertificates(const std::filesystem::path& dir) {
    makeCertificate(dir, "server", "Survey-Test-CA");
    makeCertificate(dir, "rogue", "Rogue-Test-CA");
    return {dir / "Survey-Test-CA.pem", dir / "server.pem", dir / "server.key", dir / "rogue.pem",
            dir / "rogue.key"};
}

// A final line break adds no empty entry, while a last line without one is still returned.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace

void runTool(const QString& program, const QStringList& arguments, const std::filesystem::path& folder) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start " + program.toStdString() + ": " +
                                 process.errorString().toStdString());
    // The exit code means something only after a normal exit, hence the order. On a timeout the
    // throw destroys `process`, and QProcess then kills the program.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(quoted(program, arguments) +
                                 " failed: " + process.readAllStandardError().toStdString());
}

const TestCertificates& testCertificates() {
    // Declared before the certificates, so it exists when they are made and lives until the
    // program ends. If making them throws, the next call tries again in the same folder.
    static const auto folder = std::make_unique<TempDir>();
    static const TestCertificates certificates = makeCertificates(folder->path());
    return certificates;
}

// If this throws, the destructor below does not run. The members are then destroyed in reverse
// order, so QProcess kills its child before `folder_` goes.
SmtpPeer::SmtpPeer(const PeerOptions& options) {
    QStringList arguments{
        SURVEY_SMTP_PEER_SCRIPT, "--folder", QString::fromStdString(folder_.path().string()), "--user", user,
        // One argument, so that a password beginning with '-' stays a value.
        QString::fromStdString("--password=" + options.password), "--mechanisms",
        QString::fromStdString(options.mechanisms), "--refuse", QString::fromStdString(options.refuse)};
    arguments << "--unavailable" << QString::fromStdString(options.unavailable) << "--port"
              << QString::number(options.port) << "--size" << QString::number(options.sizeLimit);
    // The step "MAIL" with the reply "451 busy" becomes the single argument "--reply=MAIL=451
    // busy", blanks included.
    for (const auto& [step, reply] : options.replies)
        arguments << QString::fromStdString("--reply=" + step + "=" + reply);
    if (!options.greeting.empty())
        arguments << QString::fromStdString("--greeting=" + options.greeting);
    if (options.silent)
        arguments << "--silent";
    if (options.implicitTls)
        arguments << "--implicit-tls";
    if (options.stallAfterData)
        arguments << "--stall-after-data";
    if (options.mailDelayMs > 0)
        arguments << QString::fromStdString("--mail-delay-ms=" + std::to_string(options.mailDelayMs));
    // A peer without any TLS skips this, so it does not cause openssl to run.
    if (options.starttls || options.implicitTls) {
        const TestCertificates& certificates = testCertificates();
        const auto& cert = options.trustedCertificate ? certificates.serverCert : certificates.rogueCert;
        const auto& key = options.trustedCertificate ? certificates.serverKey : certificates.rogueKey;
        arguments << "--cert" << QString::fromStdString(cert.string()) << "--key"
                  << QString::fromStdString(key.string());
    }
    if (options.noAuth)
        arguments << "--no-auth";
    process_.start(SURVEY_TEST_PYTHON, arguments);
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("cannot start " SURVEY_TEST_PYTHON ": " +
                                 process_.errorString().toStdString());
    // A read may bring only part of the line, so the wait goes on until a whole line is there, 10
    // seconds pass without output, or the child ends.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    // toInt() gives 0 for empty or non-numeric text, so the check below also catches a child that
    // printed no port.
    port_ = process_.readLine().trimmed().toInt();
    if (port_ <= 0)
        throw std::runtime_error("the SMTP test server did not start: " +
                                 process_.readAllStandardError().toStdString());
}

SmtpPeer::~SmtpPeer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        // The second wait lets QProcess collect the killed child before it is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::vector<std::string> SmtpPeer::events() const {
    return lines(readFile(folder_.path() / "events.log"));
}

// Compares whole log lines, not parts of them. The log is read at least once, even for 0
// milliseconds, and then about every 20 until the time is up.
bool SmtpPeer::waitForEvent(const std::string& event, int milliseconds) const {
    QElapsedTimer timer;
    timer.start();
    do {
        const auto seen = events();
        if (std::find(seen.begin(), seen.end(), event) != seen.end())
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < milliseconds);
    return false;
}

std::vector<std::string> SmtpPeer::greetingNames() const {
    return lines(readFile(folder_.path() / "greeting-names.log"));
}

std::vector<std::string> SmtpPeer::messages() const {
    std::vector<std::string> result;
    // Messages are numbered from 1 without gaps; the first missing number ends the list.
    for (int n = 1; std::filesystem::exists(folder_.path() / ("message-" + std::to_string(n) + ".eml")); ++n)
        result.push_back(readFile(folder_.path() / ("message-" + std::to_string(n) + ".eml")));
    return result;
}

} // namespace survey::testing
