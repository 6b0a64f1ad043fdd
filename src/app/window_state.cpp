/*
 * Keeps the size and place of a window between runs in a small INI file. windowStateFile picks the
 * path; restoreFormGeometry and saveFormGeometry take it as an argument and share one key, so what
 * one writes the other finds.
 */
#include "window_state.h"

#include "core/bounded_file.h"
#include "core/settings.h"
#include "core/utf8_path.h"

#include <QSettings>
#include <QWidget>

#include <cstdlib>
#include <system_error>

namespace survey {

namespace {

const QString geometryKey = QStringLiteral("form/geometry");

QString qPath(const std::filesystem::path& path) {
    return QString::fromStdString(utf8FromPath(path));
}

} // namespace

// With XDG_STATE_HOME=state, a relative value, and HOME=/home/a this gives
// /home/a/.local/state/survey-form/window.ini.
std::filesystem::path windowStateFile() {
    std::filesystem::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME");
        state && std::filesystem::path(state).is_absolute())
        base = state;
    else if (const char* home = std::getenv("HOME"))
        base = std::filesystem::path(home) / ".local" / "state";
    else
        base = std::filesystem::temp_directory_path();
    return base / "survey-form" / "window.ini";
}

void restoreFormGeometry(QWidget& form, const std::filesystem::path& file) {
    // Only a regular file within the bound of the settings files is handed to QSettings, which would read
    // anything whole.
    try {
        static_cast<void>(readBoundedFile(file, settingsFileLimit));
    } catch (const FileReadError&) {
        return;
    }
    const QSettings state(qPath(file), QSettings::IniFormat);
    // On a first run the key is missing: the empty byte array is turned down by restoreGeometry,
    // and the form stays as it was.
    form.restoreGeometry(state.value(geometryKey).toByteArray());
}

void saveFormGeometry(const QWidget& form, const std::filesystem::path& file, std::ostream& console) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    QSettings state(qPath(file), QSettings::IniFormat);
    state.setValue(geometryKey, form.saveGeometry());
    // Writes now, so that the status read next covers the write itself and not just the opening.
    state.sync();
    if (error || state.status() != QSettings::NoError)
        console << "The form's size and place could not be kept in " << utf8FromPath(file) << std::endl;
}

} // namespace survey
