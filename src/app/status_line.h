#pragma once

#include <QLabel>
#include <QString>

#include <optional>

namespace survey {

/// The line below the form's grid: what the running action is doing, and how the last one ended.
/// Every look keeps a contrast of at least 4.5:1 against the form's light green.
class StatusLine final : public QLabel {
public:
    enum class Look { Working, Success, Failure };

    explicit StatusLine(QWidget* parent = nullptr);

    /// Shows `text` in `look`; with `folder`, an "Open folder" link follows it, and with `report` an "Open
    /// report" link (linkActivated gives the file URL).
    void say(const QString& text, Look look, const std::optional<QString>& folder = std::nullopt,
             const std::optional<QString>& report = std::nullopt);
    /// The text shown, without the link.
    QString plainText() const { return plain_; }
    Look look() const { return look_; }

private:
    QString plain_;
    Look look_ = Look::Working;
};

/// The text colour of a look.
QColor statusColour(StatusLine::Look look);

} // namespace survey
