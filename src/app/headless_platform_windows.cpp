#include "headless_platform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace survey {

void selectHeadlessPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        return;
    wchar_t* fonts = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &fonts)))
        qputenv("QT_QPA_FONTDIR", QString::fromWCharArray(fonts).toUtf8());
    ::CoTaskMemFree(fonts);
}

// Qt on Windows keeps its runtime files in the user's own application data; nothing stands in.
void requireRuntimeFolderPlace() {}

StandInRuntimeFolder::StandInRuntimeFolder() = default;

StandInRuntimeFolder::~StandInRuntimeFolder() = default;

} // namespace survey
