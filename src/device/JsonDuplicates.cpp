#include "device/JsonDuplicates.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {
struct Container {
    bool object = false;
    QString path;
    QHash<QString, int> keys; // the line of each key given
    bool keyNext = false;     // the next string is a key
    QString lastKey;
};

QString joined(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + u'.' + key;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string that starts with the quote at `at`, its escapes resolved; `at` is left on its
// closing quote.
QString stringAt(const QByteArray& text, qsizetype& at) {
    QString s;
    QByteArray run; // raw UTF-8 since the last escape
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\') {
            run += text[at];
            continue;
        }
        s += QString::fromUtf8(run);
        run.clear();
        if (++at >= text.size()) break;
        switch (const char e = text[at]) {
        case 'b': s += u'\b'; break;
        case 'f': s += u'\f'; break;
        case 'n': s += u'\n'; break;
        case 'r': s += u'\r'; break;
        case 't': s += u'\t'; break;
        case 'u': {
            // A UTF-16 unit; the two of a surrogate pair come one after the other.
            char16_t unit = 0;
            for (int d = 0; d < 4 && at + 1 < text.size(); ++d)
                unit = char16_t(unit * 16 + std::max(0, hexDigit(text[++at])));
            s += QChar(unit);
            break;
        }
        default: s += QChar::fromLatin1(e); // '"', '\\' and '/' stand for themselves
        }
    }
    return s + QString::fromUtf8(run);
}
} // namespace

std::optional<JsonDuplicate> FindDuplicateJsonKey(const QByteArray& text) {
    std::vector<Container> open;
    int line = 1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        switch (text[at]) {
        case '\n': ++line; break;
        case '{':
        case '[': {
            Container c;
            c.object = text[at] == '{';
            c.keyNext = c.object;
            if (!open.empty())
                c.path = open.back().object ? joined(open.back().path, open.back().lastKey) : open.back().path;
            open.push_back(std::move(c));
            break;
        }
        case '}':
        case ']':
            if (!open.empty()) open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().object) open.back().keyNext = true;
            break;
        case '"': {
            const QString s = stringAt(text, at);
            if (open.empty() || !open.back().keyNext) break;
            Container& c = open.back();
            c.keyNext = false;
            if (const auto seen = c.keys.constFind(s); seen != c.keys.constEnd())
                return JsonDuplicate{joined(c.path, s), *seen, line};
            c.keys.insert(s, line);
            c.lastKey = s;
            break;
        }
        default: break;
        }
    }
    return std::nullopt;
}
