#include "platform/qt/settings_file.h"

#include "platform/qt/qt_text.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>

// The file holds "[Section]" lines and "key=value" lines; a line starting with
// ";" is a comment. A value is the text after the first "=" to the line end,
// blanks at both ends dropped, taken as typed: only \\, \n, \r and \" stand
// for a backslash, a line feed, a carriage return and a double quote. A value
// that is one text in double quotes, or that starts with "@", is read as Qt's
// INI format read it (its backslash escapes, "@@" for a leading "@",
// "@ByteArray(...)" for bytes), so files Qt wrote read as before. A value that
// would not read back as typed (blanks at an end, a leading double quote or
// "@") is written in that quoted form, bytes that are no UTF-8 as
// @ByteArray(...). Thus {"a": "b"} reads as typed, while "x" typed reads as x:
// type \"x\" for the quotes.

namespace tv::platform::qt {
namespace {

bool isBlank(char16_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of an ASCII digit of `base` (8 or 16), or -1.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    const int value = u >= '0' && u <= '9'   ? u - '0'
                      : u >= 'a' && u <= 'f' ? u - 'a' + 10
                      : u >= 'A' && u <= 'F' ? u - 'A' + 10
                                             : -1;
    return value < base ? value : -1;
}

// Qt's escaping of keys: "/" as "\", letters, digits, "-", "_" and "." as they
// are, any other character as %XX or %UXXXX.
QByteArray escapedKey(QStringView key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/')
            out += '\\';
        else if (u < 0x80 && (c.isLetterOrNumber() || u == '-' || u == '_' || u == '.'))
            out += static_cast<char>(u);
        else if (u <= 0xFF)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += "%U" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
    }
    return out;
}

QString unescapedKey(QByteArrayView escaped)
{
    const QString key = QString::fromUtf8(escaped);
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key[i] == u'\\') {
            out += u'/';
            continue;
        }
        if (key[i] == u'%') {
            const bool wide = i + 1 < key.size() && key[i + 1] == u'U';
            const qsizetype from = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            char16_t code = 0;
            qsizetype read = 0;
            for (; read < digits && from + read < key.size() && digitValue(key[from + read], 16) >= 0; ++read)
                code = static_cast<char16_t>(code * 16 + digitValue(key[from + read], 16));
            if (read == digits) {
                out += QChar(code);
                i = from + digits - 1;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

// Whether `text` is one text in double quotes: every quote between the first
// and the last escaped.
bool isQuoted(QByteArrayView text)
{
    if (text.size() < 2 || text.front() != '"')
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i == text.size() - 1;
    }
    return false;
}

// A value as Qt's INI format read it.
QVariant qtValue(QByteArrayView text)
{
    static constexpr std::array<std::pair<char16_t, char16_t>, 11> kEscapes{{{'a', '\a'}, {'b', '\b'}, {'f', '\f'},
        {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'}, {'?', '?'}, {'\'', '\''}, {'\\', '\\'}}};
    const QString in = QString::fromUtf8(text);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'"')
            continue;
        if (in[i] != u'\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size())
            break;
        const char16_t escape = in[i].unicode();
        const auto* known =
            std::find_if(kEscapes.begin(), kEscapes.end(), [escape](const auto& e) { return e.first == escape; });
        if (known != kEscapes.end()) {
            out += QChar(known->second);
            continue;
        }
        // \x and hex digits, or octal digits: as many as follow. Qt drops any other escape whole.
        const int base = escape == 'x' ? 16 : digitValue(in[i], 8) >= 0 ? 8 : 0;
        if (base == 0)
            continue;
        qsizetype j = base == 16 ? i + 1 : i;
        const qsizetype first = j;
        char16_t code = 0;
        for (; j < in.size() && digitValue(in[j], base) >= 0; ++j)
            code = static_cast<char16_t>(code * base + digitValue(in[j], base));
        if (j > first)
            out += QChar(code);
        i = j - 1;
    }
    if (out.startsWith(u"@@"))
        return out.sliced(1);
    if (out.startsWith(u"@ByteArray(") && out.endsWith(u')'))
        return out.sliced(11).chopped(1).toLatin1();
    return out;
}

QVariant literalValue(QByteArrayView text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == '\\' || next == '"' || next == 'n' || next == 'r')) {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            ++i;
        } else {
            out += text[i];
        }
    }
    const std::string bytes = out.toStdString();
    return isUtf8(bytes) ? QVariant(QString::fromStdString(bytes)) : QVariant(out);
}

QVariant valueOf(QByteArrayView text)
{
    return isQuoted(text) || text.startsWith('@') ? qtValue(text) : literalValue(text);
}

// `value` in UTF-8 with backslashes and line ends escaped, and double quotes
// too when `quotes`.
QByteArray escaped(const QString& value, bool quotes)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        if (c == '\\' || (quotes && c == '"'))
            out += QByteArray(1, '\\') + c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Every byte outside printable ASCII as \xNN, and a hex digit right after one
// too: \x takes all the hex digits that follow.
QByteArray byteArrayText(const QByteArray& bytes)
{
    QByteArray out = "@ByteArray(";
    bool afterHex = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = b >= 0x20 && b < 0x7F && !(afterHex && digitValue(QLatin1Char(c), 16) >= 0);
        afterHex = !plain;
        if (c == '\\' || c == '"')
            out += QByteArray(1, '\\') + c;
        else if (plain)
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16);
    }
    return out + ')';
}

QByteArray valueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return byteArrayText(value.toByteArray());
    const QString text = value.toString();
    const bool blankEnd = !text.isEmpty() && (isBlank(text.front().unicode()) || isBlank(text.back().unicode()));
    if (!blankEnd && !text.startsWith(u'"') && !text.startsWith(u'@'))
        return escaped(text, false);
    return '"' + escaped(text.startsWith(u'@') ? u'@' + text : text, true) + '"';
}

bool readSettings(QIODevice& device, QSettings::SettingsMap& map)
{
    QByteArray data = device.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString section;
    for (const QByteArray& raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.lastIndexOf(']');
            const QString name = unescapedKey(line.mid(1, close < 0 ? -1 : close - 1).trimmed());
            // As in Qt's files, [General] holds the keys outside any group.
            const bool general = name.isEmpty() || name.compare(u"General", Qt::CaseInsensitive) == 0;
            section = general ? QString() : name + u'/';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            map.insert(section + unescapedKey(line.left(equals).trimmed()), valueOf(line.sliced(equals + 1).trimmed()));
    }
    return true;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map)
{
    QMap<QString, QByteArray> sections;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        sections[section] += escapedKey(QStringView(it.key()).sliced(slash + 1)) + '=' + valueText(it.value()) + '\n';
    }
    QByteArray text;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (!text.isEmpty())
            text += '\n';
        text += '[' + escapedKey(it.key()) + "]\n" + it.value();
    }
    return device.write(text) == text.size();
}

} // namespace

QSettings::Format settingsFileFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readSettings, writeSettings);
    return format;
}

} // namespace tv::platform::qt
