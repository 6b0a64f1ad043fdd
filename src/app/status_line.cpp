#include "status_line.h"

#include <QAccessible>
#include <QUrl>

#include "app/x11_colours.h"

namespace survey {

QColor statusColour(StatusLine::Look look) {
    switch (look) {
    case StatusLine::Look::Working:
        return x11Colour("black");
    case StatusLine::Look::Success:
        return x11Colour("dark green");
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
    setPalette(colours);
    say(QString(), Look::Working);
}

namespace {

QString link(const QString& file, const char* words) {
    return QStringLiteral(" &nbsp;<a href=\"%1\">%2</a>")
        .arg(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toHtmlEscaped(),
             QString::fromUtf8(words));
}

} // namespace

void StatusLine::say(const QString& text, Look look, const std::optional<QString>& folder,
                     const std::optional<QString>& report) {
    plain_ = text;
    look_ = look;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, statusColour(look));
    setPalette(colours);
    QString html = text.toHtmlEscaped();
    if (folder)
        html += link(*folder, "Open folder");
    if (report)
        html += link(*report, "Open report");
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

} // namespace survey
