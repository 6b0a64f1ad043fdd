#include "headless_platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace survey {

void selectHeadlessPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace survey
