#include "platform/qt/qt_text.h"

#include <QStringDecoder>

#include <array>

namespace tv::platform::qt {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
// bytes there are kept as the C1 controls of the same value.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const std::string& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t{b}));
    }
    return text;
}

// Stateless and keeping a leading BOM: the text is decoded exactly as held.
QString decodeUtf8(const std::string& bytes, bool& valid)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    valid = !utf8.hasError();
    return text;
}

} // namespace

bool isUtf8(const std::string& bytes)
{
    bool valid = false;
    decodeUtf8(bytes, valid);
    return valid;
}

QString fromBytes(const std::string& bytes)
{
    bool valid = false;
    QString text = decodeUtf8(bytes, valid);
    return valid ? text : fromCp1252(bytes);
}

std::string toBytes(const QString& text)
{
    return text.toStdString();
}

} // namespace tv::platform::qt
