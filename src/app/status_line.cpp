#include "status_line.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>

#include "app/x11_colours.h"

namespace survey {

namespace {

const QString copyScheme = QStringLiteral("survey-form-copy:");

QString linkHtml(const QString& url, const QString& words) {
    return QStringLiteral(" &nbsp;<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), words);
}

} // namespace

QColor statusColour(StatusLine::Look look) {
    switch (look) {
    case StatusLine::Look::Working:
        return x11Colour("black");
    case StatusLine::Look::Success:
        return x11Colour("dark green");
    case StatusLine::Look::Notice:
        return QColor(0, 0, 139); // X11 "dark blue": news that needs no action now
    case StatusLine::Look::Failure:
        return QColor(139, 0, 0); // X11 "dark red"
    }
    return x11Colour("black");
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("status"));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    // The text can be selected and copied; Tab reaches the links, and Return opens the one in focus.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The grid gives the line whatever width the rows above leave, and the line grows downwards as its
    // text wraps; it never widens a column.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(2 * fontMetrics().lineSpacing() + 2 * margin() + 4);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette colours = palette();
    colours.setColor(QPalette::Link, QColor(0, 0, 139)); // X11 "dark blue"
    // The link in keyboard focus shows as white on dark blue, whatever the desktop's selection colours.
    colours.setColor(QPalette::Highlight, QColor(0, 0, 139));
    colours.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(colours);
    say(QString(), Look::Working);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        if (!isCopyLink(link))
            return;
        const QString address = link.mid(copyScheme.size());
        QGuiApplication::clipboard()->setText(address);
        say(QStringLiteral("Copied to the clipboard: ") + address, Look::Notice);
    });
}

void StatusLine::sayNothingOpened(const QString& text, const QString& address) {
    say(text, Look::Failure);
    links_.push_back({QStringLiteral("Copy address"), copyScheme + address});
    setText(text.toHtmlEscaped().prepend(QStringLiteral("<b>")) +
            linkHtml(links_.back().url, links_.back().words) + QStringLiteral("</b>"));
    setFocusPolicy(Qt::StrongFocus);
}

bool StatusLine::isCopyLink(const QString& link) {
    return link.startsWith(copyScheme);
}

void StatusLine::say(const QString& text, Look look, const std::optional<QString>& folder,
                     const std::optional<QString>& report) {
    plain_ = text;
    look_ = look;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, statusColour(look));
    setPalette(colours);
    // Each line of the text on a line of its own: a list of refused entries, a warning under an outcome.
    QString html = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    links_.clear();
    if (folder)
        links_.push_back(
            {QStringLiteral("Open folder"), QUrl::fromLocalFile(*folder).toString(QUrl::FullyEncoded)});
    if (report)
        links_.push_back(
            {QStringLiteral("Open report"), QUrl::fromLocalFile(*report).toString(QUrl::FullyEncoded)});
    for (const Link& link : links_)
        html += linkHtml(link.url, link.words);
    if (look == Look::Failure)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    setText(html);
    // A Tab stop only when there is a link to reach.
    setFocusPolicy(folder || report ? Qt::StrongFocus : Qt::ClickFocus);
    // Screen readers announce the line when it changes.
    setAccessibleName(text);
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void StatusLine::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // The link in keyboard focus is the selected text: the label selects a link as Tab reaches it.
        for (const Link& link : links_) {
            if (hasSelectedText() && selectedText() == link.words) {
                emit linkActivated(link.url);
                event->accept();
                return;
            }
        }
    }
    QLabel::keyPressEvent(event);
}

void StatusLine::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // The label itself would take the first Tab and show nothing focused; a link is what Tab is for.
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (links_.empty() || (!forward && event->reason() != Qt::BacktabFocusReason))
        return;
    const std::size_t steps = forward ? 1 : links_.size();
    for (std::size_t i = 0; i < steps; ++i)
        QLabel::focusNextPrevChild(true);
}

void StatusLine::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus() || links_.empty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 0, 139), 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace survey
