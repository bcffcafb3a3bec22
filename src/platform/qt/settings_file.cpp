#include "platform/qt/settings_file.h"

#include "platform/qt/qt_text.h"

#include <QByteArrayView>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

// The file holds "[Group]" lines and "key=value" lines; a line starting with
// ";" or "#" is a comment. A value is the text after the first "=" to the
// line end, blanks at both ends dropped, taken as typed: only \\, \n, \r and
// \" stand for a backslash, a line feed, a carriage return and a double
// quote. A value that is one text in double quotes, or one of the forms Qt
// writes for what is not plain text ("@@" for a leading "@", "@ByteArray(...)",
// "@Variant(...)", "@Invalid()" and the like), is read as Qt's INI format
// reads it, so a file Qt's INI format wrote reads the same. A value that would not read
// back as typed is written in that quoted form, bytes that are no UTF-8 as
// @ByteArray(...). Thus {"a": "b"} and @KPRB C:\data read as typed, while
// "x" typed reads as x: type \"x\" for the quotes.

namespace tv::platform::qt {
namespace {

constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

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

// The forms QSettings writes for a leading "@" and for what is not plain text.
bool isQtForm(QByteArrayView text)
{
    static constexpr std::array<std::string_view, 7> kTyped{
        "@ByteArray(", "@String(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("};
    if (text.startsWith("@@") || text == "@Invalid()")
        return true;
    return text.endsWith(')') &&
           std::any_of(kTyped.begin(), kTyped.end(), [text](std::string_view form) { return text.startsWith(form); });
}

// A value with Qt's INI escapes and quotes undone.
QString qtUnescaped(QByteArrayView text)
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
    return out;
}

// An unescaped value as QSettings makes it a QVariant.
QVariant qtVariant(const QString& text)
{
    if (text.startsWith(u'@') && text.endsWith(u')')) {
        const qsizetype open = text.indexOf(u'(');
        const QStringView inner = QStringView(text).sliced(open + 1).chopped(1);
        const QStringList numbers = inner.toString().split(u' ');
        if (text.startsWith(u"@ByteArray("))
            return inner.toLatin1();
        if (text.startsWith(u"@String("))
            return inner.toString();
        if (text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(")) {
            // The data stream runs to the end of the text, ")" included, as Qt reads it.
            QByteArray data = QStringView(text).sliced(open + 1).toLatin1();
            QDataStream stream(&data, QIODevice::ReadOnly);
            stream.setVersion(text.startsWith(u"@DateTime(") ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text.startsWith(u"@Rect(") && numbers.size() == 4)
            return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
        if (text.startsWith(u"@Size(") && numbers.size() == 2)
            return QSize(numbers[0].toInt(), numbers[1].toInt());
        if (text.startsWith(u"@Point(") && numbers.size() == 2)
            return QPoint(numbers[0].toInt(), numbers[1].toInt());
        if (text == u"@Invalid()")
            return {};
    }
    if (text.startsWith(u"@@"))
        return text.sliced(1);
    return text;
}

std::optional<std::string> qtValue(QByteArrayView text)
{
    const QVariant value = qtVariant(qtUnescaped(text));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return toBytes(value.toString());
}

std::string literalValue(QByteArrayView text)
{
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == '\\' || next == '"' || next == 'n' || next == 'r')) {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A value's text from its line, blanks at its ends already dropped.
std::optional<std::string> valueOf(QByteArrayView text)
{
    if (isQuoted(text) || isQtForm(text))
        return qtValue(text);
    return literalValue(text);
}

// `value` with backslashes and line ends escaped, and double quotes too when
// `quotes`.
QByteArray escaped(const std::string& value, bool quotes)
{
    QByteArray out;
    for (const char c : value) {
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
QByteArray byteArrayText(const std::string& bytes)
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

QByteArray valueText(const std::string& value)
{
    if (!isUtf8(value))
        return byteArrayText(value);
    const QByteArray typed = escaped(value, false);
    if (valueOf(typed.trimmed()) == value)
        return typed;
    return '"' + escaped(value.starts_with('@') ? '@' + value : value, true) + '"';
}

// Where the keys of a text are, and where a new key of each group goes.
struct Layout {
    struct Entry {
        QString key; // "Group/name"
        qsizetype valueFrom;
        qsizetype valueTo;
    };
    std::vector<Entry> entries;
    // After the last key line, or the header, of each group's last section.
    QMap<QString, qsizetype> groupEnds;
    QByteArray lineEnd = "\n";
};

Layout layoutOf(const QByteArray& text)
{
    Layout layout;
    const qsizetype firstNewline = text.indexOf('\n');
    if (firstNewline > 0 && text[firstNewline - 1] == '\r')
        layout.lineEnd = "\r\n";
    QString group;
    qsizetype next = text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (next < text.size()) {
        const qsizetype newline = text.indexOf('\n', next);
        qsizetype from = next;
        qsizetype to = newline < 0 ? text.size() : newline;
        next = newline < 0 ? text.size() : newline + 1;
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        const QByteArrayView line(text.constData() + from, to - from);
        if (line.isEmpty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const qsizetype close = line.lastIndexOf(']');
            const QString name = unescapedKey(line.sliced(1, close < 0 ? line.size() - 1 : close - 1).trimmed());
            // As in Qt's files, [General] holds the keys outside any group.
            group = name.compare(u"General", Qt::CaseInsensitive) == 0 ? QString() : name;
            layout.groupEnds[group] = next;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        qsizetype valueFrom = from + equals + 1;
        while (valueFrom < to && isBlank(text[valueFrom]))
            ++valueFrom;
        const QString name = unescapedKey(line.first(equals).trimmed());
        layout.entries.push_back({group.isEmpty() ? name : group + u'/' + name, valueFrom, to});
        layout.groupEnds[group] = next;
    }
    return layout;
}

// The entry a key reads from: a later line of the same key wins.
const Layout::Entry* entryOf(const Layout& layout, const QString& key)
{
    const auto found = std::find_if(layout.entries.rbegin(), layout.entries.rend(),
                                    [&key](const Layout::Entry& entry) { return entry.key == key; });
    return found == layout.entries.rend() ? nullptr : &*found;
}

} // namespace

SettingsFile::SettingsFile(QByteArray text) : m_text(std::move(text))
{
}

std::optional<std::string> SettingsFile::value(const QString& key) const
{
    const Layout layout = layoutOf(m_text);
    const Layout::Entry* entry = entryOf(layout, key);
    if (entry == nullptr)
        return std::nullopt;
    return valueOf(QByteArrayView(m_text).sliced(entry->valueFrom, entry->valueTo - entry->valueFrom));
}

void SettingsFile::setValue(const QString& key, const std::string& value)
{
    const Layout layout = layoutOf(m_text);
    if (const Layout::Entry* entry = entryOf(layout, key)) {
        const qsizetype length = entry->valueTo - entry->valueFrom;
        // A value that already reads so keeps its spelling.
        if (valueOf(QByteArrayView(m_text).sliced(entry->valueFrom, length)) != value)
            m_text.replace(entry->valueFrom, length, valueText(value));
        return;
    }
    const qsizetype slash = key.indexOf(u'/');
    const QString group = slash < 0 ? QString() : key.first(slash);
    const QByteArray line = escapedKey(QStringView(key).sliced(slash + 1)) + '=' + valueText(value) + layout.lineEnd;
    const auto groupEnd = layout.groupEnds.constFind(group);
    if (groupEnd != layout.groupEnds.cend()) {
        const qsizetype at = *groupEnd;
        m_text.insert(at, at > 0 && m_text[at - 1] != '\n' ? layout.lineEnd + line : line);
        return;
    }
    if (!m_text.isEmpty() && !m_text.endsWith('\n'))
        m_text += layout.lineEnd;
    // A blank line between groups, as Qt writes them.
    if (m_text.size() > (m_text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0))
        m_text += layout.lineEnd;
    m_text += '[' + escapedKey(group.isEmpty() ? QStringLiteral("General") : group) + ']' + layout.lineEnd + line;
}

} // namespace tv::platform::qt
