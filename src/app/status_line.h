#pragma once

#include <QLabel>
#include <QString>

#include <optional>
#include <vector>

namespace survey {

/// The line below the form's grid: what the running action is doing, and how the last one ended.
/// Every look keeps a contrast of at least 4.5:1 against the form's light green.
class StatusLine final : public QLabel {
public:
    enum class Look { Working, Success, Notice, Failure };

    explicit StatusLine(QWidget* parent = nullptr);

    /// Shows `text` in `look`; with `folder`, an "Open folder" link follows it, and with `report` an "Open
    /// report" link (linkActivated gives the file URL).
    void say(const QString& text, Look look, const std::optional<QString>& folder = std::nullopt,
             const std::optional<QString>& report = std::nullopt);
    /// Shows `text` as a failure to open `address` in the desktop, with a "Copy address" link that puts
    /// `address` on the clipboard (and says so) instead of opening anything.
    void sayNothingOpened(const QString& text, const QString& address);
    /// Whether a link of the line is the "Copy address" one, which the line handles itself.
    static bool isCopyLink(const QString& link);
    /// The text shown, without the links.
    QString plainText() const { return plain_; }
    Look look() const { return look_; }

protected:
    /// Return, Enter or Space opens the link in keyboard focus.
    void keyPressEvent(QKeyEvent* event) override;
    /// Reached by Tab (or Backtab), the first (or last) link takes the keyboard focus at once.
    void focusInEvent(QFocusEvent* event) override;
    /// A frame around the line while it has the keyboard focus, besides the focused link's highlight.
    void paintEvent(QPaintEvent* event) override;

private:
    struct Link {
        QString words;
        QString url;
    };
    std::vector<Link> links_;
    QString plain_;
    Look look_ = Look::Working;
};

/// The text colour of a look.
QColor statusColour(StatusLine::Look look);

} // namespace survey
