#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace survey {

/// What the mail server said during one connection, step by step, as far as the delivery's decisions and
/// messages need it. Fed with the lines exchanged with the server; commands are kept by name only, never
/// with their arguments (during a login those carry the credentials).
class SmtpTranscript {
public:
    /// A command line as sent ("EHLO host", "AUTH PLAIN ..."); lines that are no command are ignored.
    void commandSent(std::string_view line);
    /// A reply line as received ("250-SIZE 10240000", "550 5.1.1 user unknown"). The reply to QUIT is
    /// left out: the latest reply stays the one that mattered.
    void replyReceived(std::string_view line);

    /// The command the latest reply answered: empty for the greeting, else "EHLO", "STARTTLS", "AUTH",
    /// "MAIL", "RCPT", "DATA" (the message's own final reply included) or "QUIT".
    const std::string& step() const { return step_; }
    /// The code of the latest complete reply; 0 before any.
    int code() const { return code_; }
    /// The latest complete reply as one line of printable text: its code and the text of all its lines.
    const std::string& reply() const { return reply_; }
    /// The login mechanisms of the latest EHLO reply since the last 220 (greeting or the TLS go-ahead).
    const std::optional<std::vector<std::string>>& mechanisms() const { return mechanisms_; }
    /// The message size limit in bytes the latest EHLO reply announced (SIZE), when it named one.
    std::optional<std::uintmax_t> sizeLimit() const { return sizeLimit_; }
    /// True once a reply of 235 ended a login.
    bool loggedIn() const { return loggedIn_; }
    /// The number of AUTH commands sent.
    int logins() const { return logins_; }
    /// True once QUIT was sent.
    bool quitSent() const { return quitSent_; }

private:
    void noteExtension(std::string_view keyword, std::string_view value);
    void replyEnded();

    std::string step_;
    std::string pendingStep_;
    int code_ = 0;
    std::string reply_;
    std::string partial_; // the lines so far of a reply that goes on
    std::optional<std::vector<std::string>> mechanisms_;
    std::optional<std::uintmax_t> sizeLimit_;
    bool inEhlo_ = false;
    bool loggedIn_ = false;
    int logins_ = 0;
    bool quitSent_ = false;
};

} // namespace survey
