#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QPaintDevice;

namespace survey {

/// True when this build saves figures as SVG drawings (it needs Qt's SVG module, which the Windows build
/// leaves out).
bool svgDrawingsAvailable();

/// An SVG document of `size` pixels titled `title`, drawn by `paint`. Throws std::runtime_error when
/// svgDrawingsAvailable() is false.
QByteArray svgDrawing(const QString& title, QSize size, const std::function<void(QPaintDevice&)>& paint);

} // namespace survey
