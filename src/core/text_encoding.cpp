/*
 * Checks and decodes UTF-8 with Qt's decoder, using a new one for each call so that no state
 * carries over.
 */
#include "text_encoding.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace survey {

namespace {

// Borrows the bytes without copying them.
QByteArrayView view(std::string_view bytes) {
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, and hasError() would report
    // nothing without it.
    [[maybe_unused]] const QString text = decoder.decode(view(bytes));
    return !decoder.hasError();
}

std::u32string codePointsFromUtf8(std::string_view text) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(view(text));
    // Joins surrogate pairs, so U+1F600, two QChars, becomes one element.
    const QList<uint> codes = decoded.toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

} // namespace survey
