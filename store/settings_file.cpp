#include "store/settings_file.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringList>

#include <optional>
#include <utility>

namespace store {

namespace {

// The INI rules below are QSettings' own, so that a file either of us wrote, or one edited by
// hand, reads the same through both.

bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One logical line: inside quotes, or after a backslash, a line break does not end it.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;      // the first "=" outside quotes
    bool unclosedQuote = false; // the file ended inside quotes
};

// The next line from `pos`, past blank lines and comments (";" first on a line, to its end). An
// unquoted ";" later in a line ends it, and what follows is a comment too.
bool nextLine(QByteArrayView data, qsizetype& pos, Line& line) {
    const qsizetype size = data.size();
    qsizetype start = pos;
    while (start < size && isLineSpace(data[start]))
        ++start;
    qsizetype equals = -1;
    bool quoted = false;
    bool ended = false;
    qsizetype i = start;
    while (i < size && !ended) {
        switch (data[i++]) {
        case '=':
            if (!quoted && equals < 0)
                equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (!quoted) {
                --i;
                ended = true;
            }
            break;
        case '\\':
            // The next character is taken as it is; a CR LF or LF CR after the backslash, both.
            if (i < size) {
                const char next = data[i++];
                if (i < size &&
                    ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
            break;
        case '"':
            quoted = !quoted;
            break;
        case ';':
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isLineSpace(data[i]))
                    ++i;
                start = i;
            } else if (!quoted) {
                --i;
                ended = true;
            }
            break;
        default:
            break;
        }
    }
    pos = i;
    line = {start, i, equals, quoted};
    return i > start;
}

qsizetype lineNumber(QByteArrayView data, qsizetype at) {
    qsizetype number = 1;
    for (qsizetype i = 0; i < at; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == at || data[i + 1] != '\n')))
            ++number;
    return number;
}

// A key or section name: "\" stands for "/", "%XX" and "%UXXXX" for one character.
QString keyText(QByteArrayView raw) {
    const QString decoded = QString::fromUtf8(raw);
    const qsizetype size = decoded.size();
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype first = decoded[i + 1] == u'U' ? i + 2 : i + 1;
        const qsizetype digits = first == i + 2 ? 4 : 2;
        bool ok = false;
        ushort code = 0;
        if (first + digits <= size)
            code = QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

void chopBlanks(QString& s, qsizetype limit) {
    qsizetype n = s.size();
    while (n > limit && (s[n - 1] == u' ' || s[n - 1] == u'\t'))
        --n;
    s.truncate(n);
}

const char* simpleEscape(char c) {
    static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                           {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                           {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    for (const auto& e : kEscapes)
        if (e[0] == c)
            return &e[1];
    return nullptr;
}

// A value: blanks around it dropped, quotes removed, backslash escapes decoded and, outside
// quotes, commas making a list. A QString, or a QStringList when there was a comma.
QVariant valueText(QByteArrayView v) {
    const qsizetype size = v.size();
    QString current;
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    bool quotedPart = false;
    bool chopAtEnd = true;
    qsizetype chopLimit = 0; // trailing blanks are dropped only after this point
    QStringDecoder utf8(QStringDecoder::Utf8);
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && isBlank(v[i]))
            ++i;
    };
    skipBlanks();
    while (i < size) {
        const char c = v[i];
        if (c == '\\') {
            if (++i >= size) {
                chopAtEnd = false;
                break;
            }
            const char e = v[i++];
            if (const char* plain = simpleEscape(e)) {
                current += QLatin1Char(*plain);
            } else if (e == 'x') {
                if (i >= size) {
                    chopAtEnd = false;
                    break;
                }
                if (hexValue(v[i]) >= 0) {
                    char16_t code = 0;
                    while (i < size && hexValue(v[i]) >= 0)
                        code = char16_t(code * 16 + hexValue(v[i++]));
                    current += QChar(code);
                }
            } else if (octValue(e) >= 0) {
                auto code = char16_t(octValue(e));
                while (i < size && octValue(v[i]) >= 0)
                    code = char16_t(code * 8 + octValue(v[i++]));
                current += QChar(code);
            } else if (e == '\n' || e == '\r') {
                if (i < size && (v[i] == '\n' || v[i] == '\r') && v[i] != e)
                    ++i;
            } // any other escaped character is dropped
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            quotedPart = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = current.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quotedPart)
                chopBlanks(current, chopLimit);
            isList = true;
            list.append(std::exchange(current, {}));
            quotedPart = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < size && v[j] != '\\' && v[j] != '"' && v[j] != ',')
                ++j;
            current += utf8(v.sliced(i, j - i));
            i = j;
        }
    }
    if (chopAtEnd && !quotedPart)
        chopBlanks(current, chopLimit);
    if (!isList)
        return current;
    list.append(current);
    return list;
}

// QSettings marks a typed value with a leading "@" and writes a text that begins with "@" as
// "@@...". Gives the text, or nothing for a typed value.
std::optional<QString> storedText(const QString& s) {
    if (!s.startsWith(u'@'))
        return s;
    if (s.endsWith(u')')) {
        for (const char* typed : {"@ByteArray(", "@Variant(", "@DateTime("})
            if (s.startsWith(QLatin1String(typed)))
                return std::nullopt;
        if (s == QLatin1String("@Invalid()"))
            return std::nullopt;
        if (s.startsWith(QLatin1String("@String(")))
            return s.sliced(8).chopped(1);
        // A rectangle, size or point needs its count of numbers; with another count it is text.
        const auto numbers = [&](qsizetype open) {
            const QStringView args = QStringView(s).sliced(open + 1);
            return args.count(u' ') + args.count(u')');
        };
        if ((s.startsWith(QLatin1String("@Rect(")) && numbers(5) == 4) ||
            (s.startsWith(QLatin1String("@Size(")) && numbers(5) == 2) ||
            (s.startsWith(QLatin1String("@Point(")) && numbers(6) == 2))
            return std::nullopt;
    }
    return s.startsWith(QLatin1String("@@")) ? s.sliced(1) : s;
}

std::optional<QVariant> storedValue(const QVariant& raw) {
    if (raw.typeId() != QMetaType::QStringList)
        return storedText(raw.toString());
    QStringList texts;
    for (const QString& s : raw.toStringList()) {
        std::optional<QString> text = storedText(s);
        if (!text)
            return std::nullopt;
        texts.append(*text);
    }
    return texts;
}

void appendKey(QStringView key, QByteArray& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        }
    }
}

bool isHexDigit(char16_t c) {
    return c < 0x80 && hexValue(char(c)) >= 0;
}

// One text, escaped and quoted as QSettings does: control characters, quotes and backslashes
// escaped (a hex digit right after a numeric escape is escaped too, or it would join it),
// quotes around a text with ";", "," or "=" in it or a blank at either end.
void appendText(const QString& stored, QByteArray& out) {
    // A text holding a NUL is wrapped in "@String(...)", as QSettings does.
    const QString text = stored.contains(QChar::Null) ? QStringLiteral("@String(%1)").arg(stored)
                         : stored.startsWith(u'@')    ? u'@' + stored
                                                      : stored;
    const qsizetype start = out.size();
    bool quote = false;
    bool numericEscape = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (numericEscape && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            ++i;
            continue;
        }
        numericEscape = false;
        if (c >= 0x20 && c != u'"' && c != u'\\') {
            // A run of characters that stand for themselves.
            qsizetype j = i + 1;
            while (j < text.size() && text[j].unicode() >= 0x20 && text[j] != u'"' &&
                   text[j] != u'\\')
                ++j;
            const QStringView run = QStringView(text).sliced(i, j - i);
            quote = quote || run.contains(u';') || run.contains(u',') || run.contains(u'=');
            out += run.toUtf8();
            i = j;
            continue;
        }
        switch (c) {
        case u'\0':
            out += "\\0";
            numericEscape = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            out += "\\x" + QByteArray::number(c, 16);
            numericEscape = true;
        }
        ++i;
    }
    if (quote || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

bool readDevice(QIODevice& device, QSettings::SettingsMap& map) {
    // The store reports a file it cannot read before QSettings sees it. Here QSettings merges what
    // another program wrote in the meantime before it writes; a failure would have it write our
    // values alone, so what can be read is kept and the rest dropped.
    map = readSettingsText(device.readAll()).values;
    return true;
}

bool writeDevice(QIODevice& device, const QSettings::SettingsMap& map) {
    const QByteArray bytes = writeSettingsText(map);
    return device.write(bytes) == bytes.size();
}

} // namespace

SettingsText readSettingsText(QByteArrayView data) {
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    SettingsText text;
    auto fail = [&](qsizetype at, const QString& what) {
        if (text.problem.isEmpty())
            text.problem = QStringLiteral("line %1 %2").arg(lineNumber(data, at)).arg(what);
    };
    // Sections are taken in the order of their names and the settings of each in file order,
    // as QSettings does, so that a key given twice ends with the value QSettings would give it.
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    QString section;
    // A file cut short (a full disk, a crash while it was written) is damaged, not a shorter
    // value: every file written here ends with a line end, and never holds a NUL.
    // Such a line gives no value at all.
    const qsizetype nul = data.indexOf('\0');
    const bool cutOff = !data.isEmpty() && !data.endsWith('\n') && !data.endsWith('\r');
    qsizetype pos = 0;
    Line line;
    while (nextLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.end - line.start);
        if (line.unclosedQuote || (cutOff && line.end == data.size()) ||
            (nul >= line.start && nul < line.end)) {
            fail(line.start, line.unclosedQuote
                                 ? QStringLiteral("opens a quote and never closes it")
                             : nul >= line.start && nul < line.end
                                 ? QStringLiteral("holds a NUL byte")
                                 : QStringLiteral("is cut off: the file ends inside it"));
            continue;
        }
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0) {
                fail(line.start, QStringLiteral("opens a section without closing it"));
                close = content.size();
            }
            const QByteArrayView name = content.sliced(1, close - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                section = name.compare("%general", Qt::CaseInsensitive) == 0
                              ? QString::fromLatin1(name.sliced(1))
                              : keyText(name);
                section += u'/';
            }
            continue;
        }
        if (line.equals < 0) {
            fail(line.start, QStringLiteral("is neither a section nor a setting"));
            continue;
        }
        const qsizetype equals = line.equals - line.start;
        QString key = section + keyText(content.first(equals).trimmed());
        std::optional<QVariant> value = storedValue(valueText(content.sliced(equals + 1)));
        if (!value) {
            fail(line.start, QStringLiteral("stores %1 as a typed value, not as text").arg(key));
            continue;
        }
        sections[section].append({std::move(key), std::move(*value)});
    }
    if (nul >= 0)
        fail(nul, QStringLiteral("holds a NUL byte"));
    for (const auto& settings : std::as_const(sections))
        for (const auto& [key, value] : settings)
            text.values.insert(key, value);
    return text;
}

QByteArray writeSettingsText(const QSettings::SettingsMap& values) {
    // Keys below a "/" go into the section named by what comes before it; the rest, under
    // [General], come first.
    QMap<QString, QList<QSettings::SettingsMap::const_iterator>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        sections[slash < 0 ? QString() : it.key().first(slash)].append(it);
    }
    QByteArray out;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!out.isEmpty())
            out += '\n';
        if (s.key().isEmpty()) {
            out += "[General]";
        } else {
            QByteArray name;
            appendKey(s.key(), name);
            out += name.compare("general", Qt::CaseInsensitive) == 0 ? QByteArray("[%General]")
                                                                     : '[' + name + ']';
        }
        out += '\n';
        for (const auto& it : s.value()) {
            const qsizetype slash = it.key().indexOf(u'/');
            appendKey(QStringView(it.key()).sliced(slash + 1), out);
            out += '=';
            if (it.value().typeId() == QMetaType::QStringList) {
                const QStringList texts = it.value().toStringList();
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    if (i > 0)
                        out += ", ";
                    appendText(texts[i], out);
                }
            } else {
                appendText(it.value().toString(), out);
            }
            out += '\n';
        }
    }
    return out;
}

QSettings::Format textSettingsFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readDevice, writeDevice);
    return format;
}

} // namespace store
