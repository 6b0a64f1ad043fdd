#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace survey {

/// A link of the status line: a flat button whose words look like a link and show white on dark blue while
/// it has the keyboard focus. Return, Enter or Space (or a click) chooses it.
class StatusLink final : public QPushButton {
public:
    StatusLink(const QString& words, const QString& objectName, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// The line below the form: what the running action is doing, and how the last one ended, with the
/// links that go with it on a row below the text. Each link is a widget of its own, a Tab stop while shown,
/// named by its words for screen readers. Every look keeps a contrast of at least 4.5:1 against the form's
/// light green.
class StatusLine final : public QWidget {
    Q_OBJECT
public:
    enum class Look { Working, Success, Notice, Failure };

    explicit StatusLine(QWidget* parent = nullptr);

    /// Shows `text` in `look`; with `folder`, an "Open folder" link follows it, and with `report` an "Open
    /// report" link (linkActivated gives the file URL).
    void say(const QString& text, Look look, const std::optional<QString>& folder = std::nullopt,
             const std::optional<QString>& report = std::nullopt);
    /// Shows `text` as a failure to open `address` on the desktop, with a "Copy address" link that puts
    /// `address` on the clipboard (and says so) instead of opening anything.
    void sayNothingOpened(const QString& text, const QString& address);
    /// The text shown, without the links.
    QString plainText() const { return plain_; }
    Look look() const { return look_; }
    /// The label that shows the text.
    QLabel* textLabel() const { return text_; }
    /// The links shown now, in their order.
    std::vector<StatusLink*> shownLinks() const;

signals:
    /// "Open folder" or "Open report" was chosen: the file URL of what it opens.
    void linkActivated(const QString& url);

private:
    void showText(const QString& text, Look look);

    QLabel* text_ = nullptr;
    StatusLink* folderLink_ = nullptr;
    StatusLink* reportLink_ = nullptr;
    StatusLink* copyLink_ = nullptr;
    QString folderUrl_;
    QString reportUrl_;
    QString copyAddress_;
    QString plain_;
    Look look_ = Look::Working;
};

/// The text colour of a look.
QColor statusColour(StatusLine::Look look);

} // namespace survey
