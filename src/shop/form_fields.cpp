/*
 * Turns urlencoded text into an ordered list of name and value pairs, then looks values up by
 * exact name. The text is cut at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays
 * inside its field.
 */
#include "shop/form_fields.h"

namespace hanko {

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static std::optional<QByteArray> decodeComponent(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" at the end fails here. "%2B" gives 2 * 16
            // + 11 = 43, a literal "+" that is not turned into a space.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = hexDigit(raw.at(i + 1)), lo = hexDigit(raw.at(i + 2));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out.append(char(hi * 16 + lo));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

std::optional<FormFields> parseFormFields(const QByteArray &text)
{
    FormFields fields;
    if (text.isEmpty())
        return fields;
    for (const QByteArray &part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const auto name = decodeComponent(eq < 0 ? part : part.left(eq));
        // Only the first "=" separates, so "a=b=c" has the value "b=c"; a part without "=" becomes
        // a name with an empty value.
        const auto value = decodeComponent(eq < 0 ? QByteArray() : part.mid(eq + 1));
        if (!name || !value)
            return std::nullopt;
        fields.append({*name, *value});
    }
    return fields;
}

std::optional<QByteArray> fieldValue(const FormFields &fields, const QByteArray &name)
{
    for (const auto &f : fields)
        if (f.first == name)
            return f.second;
    return std::nullopt;
}

} // namespace hanko
