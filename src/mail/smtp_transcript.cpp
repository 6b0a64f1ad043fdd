/*
 * Follows one SMTP dialogue line by line and keeps what later decisions need. commandSent notes
 * which command is pending, and replyReceived gathers the lines of a reply in partial_; only with
 * the last line do code, text and step change, together. Lines must therefore be fed in the order
 * they were exchanged. Replies after QUIT are ignored.
 */
#include "smtp_transcript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace survey {

namespace {

// Longer replies are cut: the text goes into a message line.
constexpr std::size_t kQuotedReplyLimit = 400;

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(" \t", start)) != std::string_view::npos) {
        // find_first_of gives npos for a word that ends the text; min turns that into the text's
        // size.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        result.push_back(upper(text.substr(start, end - start)));
        start = end;
    }
    return result;
}

void appendPrintable(std::string& to, std::string_view text) {
    // The limit counts what `to` already holds, so the lines of a long reply share one allowance.
    for (const char c : text)
        if (to.size() < kQuotedReplyLimit)
            to.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c);
}

} // namespace

void SmtpTranscript::commandSent(std::string_view line) {
    static constexpr std::array<std::string_view, 8> commands{"EHLO", "HELO", "STARTTLS", "AUTH",
                                                              "MAIL", "RCPT", "DATA",     "QUIT"};
    const std::string verb = upper(trimmed(line).substr(0, std::min(line.find(' '), trimmed(line).size())));
    if (std::find(commands.begin(), commands.end(), verb) == commands.end())
        return; // the body of a message, or a login's continuation (credentials)
    pendingStep_ = verb == "HELO" ? "EHLO" : verb;
    inEhlo_ = pendingStep_ == "EHLO";
    if (verb == "AUTH")
        ++logins_;
    if (verb == "QUIT")
        quitSent_ = true;
}

void SmtpTranscript::replyReceived(std::string_view line) {
    // The reply to QUIT says nothing about the mail: what came before it is what counts.
    if (quitSent_)
        return;
    line = trimmed(line);
    int code = 0;
    if (line.size() < 3 || std::from_chars(line.data(), line.data() + 3, code).ec != std::errc())
        return;
    const bool goesOn = line.size() > 3 && line[3] == '-';
    const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
    // An empty partial_ marks the first line, so the code is written once: "250-a" and "250 b"
    // become "250 a b".
    if (partial_.empty())
        partial_ = std::string(line.substr(0, 3));
    if (!text.empty()) {
        partial_ += ' ';
        appendPrintable(partial_, text);
    }
    // Splits at the first blank or '=': "SIZE 10240000" gives SIZE and 10240000, and "AUTH=PLAIN"
    // is read like "AUTH PLAIN".
    if (inEhlo_ && code == 250) {
        const std::size_t end = text.find_first_of(" =");
        noteExtension(upper(text.substr(0, end)), end == std::string_view::npos ? "" : text.substr(end + 1));
    }
    if (!goesOn) {
        code_ = code;
        replyEnded();
    }
}

void SmtpTranscript::noteExtension(std::string_view keyword, std::string_view value) {
    if (keyword == "AUTH") {
        mechanisms_ = words(value);
    } else if (keyword == "SIZE") {
        std::uintmax_t limit = 0;
        const std::string_view digits = trimmed(value);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), limit);
        // A value is taken only if it is a number to its last character. In SMTP a SIZE of 0 means
        // no fixed limit, so it sets none.
        if (error == std::errc() && end == digits.data() + digits.size() && limit > 0)
            sizeLimit_ = limit;
    }
}

void SmtpTranscript::replyEnded() {
    reply_ = std::move(partial_);
    partial_.clear();
    // pendingStep_ is not cleared, so both replies to DATA, the go-ahead and the verdict on the
    // message, are filed under DATA.
    step_ = pendingStep_;
    inEhlo_ = false;
    if (code_ == 220) {
        // The greeting, or the go-ahead for TLS: what was announced before it no longer counts.
        mechanisms_.reset();
        sizeLimit_.reset();
    }
    if (code_ == 235)
        loggedIn_ = true;
}

} // namespace survey
