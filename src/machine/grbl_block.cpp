/*
 * Reads G-code text the way GRBL does and prepares the text that goes to the controller. Reading
 * first strips the line to the characters GRBL keeps, then walks it as letter and number pairs,
 * each pair filling a field of the block or ending the read with GRBL's error. Only the line
 * itself is judged: neither the machine's state nor whether a command has the words it needs is
 * looked at. Preparing a line for sending is a separate path that keeps blanks and letter case,
 * and it throws instead of returning an error. Nothing is kept between calls.
 */
#include "machine/grbl_block.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/hanko_error.h"
#include "machine/program_lines.h"

namespace hanko {

namespace {

// Compared with the number before it is cut to a byte, so T256 is refused instead of wrapping to
// tool 0, and T255.5 is refused too.
constexpr int kMaxToolNumber = 255;

// GRBL keeps this many digits of a number; later ones count only as tens.
constexpr int kMaxNumberDigits = 8;

} // namespace

// On nullopt, i may already stand past a sign or a point, so reading can't go on from there;
// readGrblLine gives up the whole line.
std::optional<double> readGrblNumber(const QByteArray &text, qsizetype &i)
{
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // The digits as GRBL keeps them: past the eighth, a whole part's digits
    // become zeros and a fraction's are dropped.
    QByteArray kept;
    bool point = false;
    // Counts digits on both sides of the point, leading zeros included: 0.12345678 is kept as
    // 0.1234567, and 123456789 as 123456780.
    int digits = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits <= kMaxNumberDigits)
                kept.append(c);
            else if (!point)
                kept.append('0');
        } else if (c == '.' && !point) {
            point = true;
            kept.append(c);
        } else {
            // Anything else ends the number and stays at i for the caller. An exponent is
            // therefore not read: in "1E3" the number is 1 and E becomes the next word's letter.
            break;
        }
        ++i;
    }
    // Also covers i at the end of the text: past this point at least one character was read, so
    // text[start] below exists.
    if (digits == 0)
        return std::nullopt;
    double value = 0;
    // The sign is left out of kept because from_chars accepts no leading plus; it is put back from
    // the text afterwards.
    std::from_chars(kept.constData(), kept.constData() + kept.size(), value);
    return text[start] == '-' ? -value : value;
}

namespace {

// A float stored into a small unsigned integer by GRBL built for a PC: the
// conversion goes through a 32-bit int, which holds INT_MIN for what does not fit.
int lowBits(double v, int bits)
{
    // Truncates towards zero, then keeps the low bits of the two's complement: with 8 bits 257
    // gives 1 and -1 gives 255. A value beyond 32 bits becomes INT32_MIN, whose low 8 or 16 bits
    // are 0.
    const double t = std::trunc(v);
    const std::int32_t asInt = t >= -2147483648.0 && t < 2147483648.0 ? std::int32_t(t) : INT32_MIN;
    return int(std::uint32_t(asInt) & ((1u << bits) - 1));
}

// Starts from a fresh result, so the fields already filled when the error turned up are not handed
// out. The block then has Kind::Empty, just as for a blank line, so callers must look at error
// first.
GrblRead failed(GrblError e)
{
    GrblRead r;
    r.error = e;
    return r;
}

} // namespace

// "g1 x2 (a) y3" becomes "G1X2Y3". Parentheses don't nest: the first ")" closes the comment, and
// one that stays open swallows the rest of the line. A ";" inside parentheses is just comment
// text.
QByteArray grblLineText(const QByteArray &line)
{
    QByteArray kept;
    kept.reserve(line.size());
    bool parenthesis = false;
    for (const char ch : line) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and fail
        // the comparisons below.
        const auto c = static_cast<unsigned char>(ch);
        if (isGrblRealtimeByte(c))
            continue;
        if (parenthesis) {
            if (c == ')')
                parenthesis = false;
        } else if (c == ';') {
            break;
        } else if (c == '(') {
            parenthesis = true;
        } else if (c > ' ' && c != '/') { // blanks and control characters go; block delete is not supported
            kept.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c));
        }
    }
    return kept;
}

GrblRead readGrblLine(const QString &line) { return readGrblLine(line.toLatin1()); }

GrblRead readGrblLine(const QByteArray &line)
{
    const QByteArray text = grblLineText(line);
    // Measured after stripping, so long comments and blanks don't count. This comes before the "$"
    // test and so limits system lines as well.
    if (text.size() > kGrblLineChars)
        return failed(GrblError::LineOverflow);
    GrblRead read;
    GrblBlock &b = read.block;
    if (text.isEmpty())
        return read;
    if (text.startsWith('$')) {
        b.kind = GrblBlock::Kind::System;
        b.system = text;
        return read;
    }
    b.kind = GrblBlock::Kind::Gcode;

    // These are modal group numbers, not commands: the dwell G4 falls in group G0, while group G4
    // holds G91.1, and the spindle command M4 falls in group M7.
    enum Group { G0, G1, G2, G3, G4, G5, G6, G7, G8, G12, G13, M4, M7, M8, GroupCount };
    bool named[GroupCount] = {};
    bool axisCommand = false;
    // Value words seen so far. G and M are not entered, since a line may hold several of them from
    // different groups.
    QByteArray valueLetters;
    qsizetype i = 0;
    while (i < text.size()) {
        const char letter = text[i++];
        if (letter < 'A' || letter > 'Z')
            return failed(GrblError::ExpectedCommandLetter);
        const std::optional<double> number = readGrblNumber(text, i);
        if (!number)
            return failed(GrblError::BadNumberFormat);
        const double value = *number;
        // As GRBL keeps them: the whole part in a byte, the fraction in hundredths.
        const int whole = lowBits(value, 8);
        // Rounding absorbs the binary error of the subtraction: 38.2 - 38 is slightly off 0.2 but
        // still gives 20. When the byte wrapped, the difference is large: G257 has whole 1 and
        // hundredths 25600, and is refused below as not an integer.
        int hundredths = lowBits(std::round(100 * (value - whole)), 16);
        // Only one command on a line may use the axis words. Returns false for the second one, so
        // "G0 G1" ends as an axis conflict before the modal group check is reached.
        auto claimAxes = [&] {
            if (axisCommand)
                return false;
            axisCommand = true;
            return true;
        };
        if (letter == 'G') {
            Group group;
            switch (whole) {
            case 10:
            case 28:
            case 30:
            case 92:
            case 4:
            case 53:
                // G28.1, G30.1 and G92.1 claim no axis words, and neither do G4 and G53, so "G53
                // G0 X1" is accepted: G53 is the non-modal command and G0 takes the X.
                if ((whole == 10 || whole == 28 || whole == 30 || whole == 92) && hundredths == 0) {
                    if (!claimAxes())
                        return failed(GrblError::AxisCommandConflict);
                    b.axisWordsTaken = true;
                }
                group = G0;
                if (whole == 28 || whole == 30 || whole == 92) {
                    if (hundredths != 0 && hundredths != 10)
                        return failed(GrblError::UnsupportedCommand);
                    const bool point1 = hundredths == 10;
                    b.nonModal = whole == 28   ? (point1 ? NonModal::SetHome28 : NonModal::GoHome28)
                                 : whole == 30 ? (point1 ? NonModal::SetHome30 : NonModal::GoHome30)
                                               : (point1 ? NonModal::ResetOffset : NonModal::SetOffset);
                    // A fraction that has been understood is cleared, because whatever is left in
                    // hundredths after the switch is an error.
                    hundredths = 0;
                } else {
                    b.nonModal = whole == 4 ? NonModal::Dwell : whole == 10 ? NonModal::SetCoordinateData
                                                                            : NonModal::MachineCoordinates;
                }
                break;
            case 0:
            case 1:
            case 2:
            case 3:
            case 38:
            case 80:
                // G80 takes no axis words, so it may stand beside G92 or G10 on one line.
                if (whole != 80 && !claimAxes())
                    return failed(GrblError::AxisCommandConflict);
                group = G1;
                if (whole == 38) {
                    if (hundredths != 20 && hundredths != 30 && hundredths != 40 && hundredths != 50)
                        return failed(GrblError::UnsupportedCommand);
                    static const MotionMode probes[] = {MotionMode::ProbeToward, MotionMode::ProbeTowardNoError,
                                                        MotionMode::ProbeAway, MotionMode::ProbeAwayNoError};
                    // 20, 30, 40 and 50 become indexes 0 to 3, so the table must stay in the order
                    // G38.2 to G38.5.
                    b.motion = probes[hundredths / 10 - 2];
                    hundredths = 0;
                } else {
                    static const MotionMode modes[] = {MotionMode::Rapid, MotionMode::Linear, MotionMode::ArcClockwise,
                                                       MotionMode::ArcCounterClockwise};
                    b.motion = whole == 80 ? MotionMode::None : modes[whole];
                }
                break;
            case 17:
            case 18:
            case 19:
                group = G2;
                // Relies on the order of MotionPlane's enumerators: 17 is XY, 18 is ZX, 19 is YZ.
                b.plane = MotionPlane(whole - 17);
                break;
            case 90:
            case 91:
                if (hundredths == 0) {
                    group = G3;
                    b.absolute = whole == 90;
                } else {
                    // G91.1 has a group of its own, so it may share a line with G90 or G91. G90.1
                    // and any other fraction of G91 are unsupported.
                    group = G4;
                    if (hundredths != 10 || whole == 90)
                        return failed(GrblError::UnsupportedCommand);
                    b.arcIncremental = true;
                    hundredths = 0;
                }
                break;
            case 93:
            case 94:
                group = G5;
                b.inverseTime = whole == 93;
                break;
            case 20:
            case 21:
                group = G6;
                b.inches = whole == 20;
                break;
            case 40:
                group = G7;
                b.radiusCompensationOff = true;
                break;
            case 43:
            case 49:
                group = G8;
                if (!claimAxes())
                    return failed(GrblError::AxisCommandConflict);
                // Set for G49 as well as G43.1, so axis words on such a line are not taken for a
                // move.
                b.axisWordsTaken = true;
                if (whole == 49)
                    b.toolLengthDynamic = false;
                else if (hundredths == 10)
                    b.toolLengthDynamic = true;
                else
                    return failed(GrblError::UnsupportedCommand);
                hundredths = 0;
                break;
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
                group = G12;
                b.coordinateSystem = whole - 54;
                break;
            case 61:
                group = G13;
                if (hundredths != 0)
                    return failed(GrblError::UnsupportedCommand);
                b.exactPath = true;
                break;
            default:
                return failed(GrblError::UnsupportedCommand);
            }
            // Catches fractions no case has cleared, such as G17.1 or G10.1.
            if (hundredths > 0)
                return failed(GrblError::CommandValueNotInteger);
            // Checked after the block was written to; that does no harm, as failed() drops the
            // block. "G17 G18" ends here.
            if (named[group])
                return failed(GrblError::ModalGroupViolation);
            named[group] = true;
        } else if (letter == 'M') {
            // Tested before the command is looked up, the other way round from G: M7.5 is answered
            // as not an integer, though M7 itself is unsupported.
            if (hundredths > 0)
                return failed(GrblError::CommandValueNotInteger);
            Group group;
            switch (whole) {
            case 0:
            case 1:
            case 2:
            case 30:
                group = M4;
                b.flow = whole == 0 ? ProgramFlow::Pause : whole == 1 ? ProgramFlow::OptionalStop
                         : whole == 2                                 ? ProgramFlow::End
                                                                      : ProgramFlow::EndAndRewind;
                break;
            case 3:
            case 4:
            case 5:
                group = M7;
                b.spindle = whole == 3 ? SpindleMode::Clockwise : whole == 4 ? SpindleMode::CounterClockwise
                                                                             : SpindleMode::Off;
                break;
            case 8:
            case 9:
                group = M8;
                b.coolant = whole == 8 ? 1 : 0;
                break;
            default:
                return failed(GrblError::UnsupportedCommand);
            }
            if (named[group])
                return failed(GrblError::ModalGroupViolation);
            named[group] = true;
        } else {
            // Points at the block's field for this letter, so the checks for repeats and signs are
            // written once for all of them.
            std::optional<double> *word = nullptr;
            switch (letter) {
            case 'F': word = &b.f; break;
            case 'I': word = &b.offset[0]; break;
            case 'J': word = &b.offset[1]; break;
            case 'K': word = &b.offset[2]; break;
            case 'L': word = &b.l; break;
            case 'N': word = &b.n; break;
            case 'P': word = &b.p; break;
            case 'R': word = &b.r; break;
            case 'S': word = &b.s; break;
            case 'T':
                if (value > kMaxToolNumber)
                    return failed(GrblError::MaxValueExceeded);
                word = &b.t;
                break;
            case 'X': word = &b.axis[0]; break;
            case 'Y': word = &b.axis[1]; break;
            case 'Z': word = &b.axis[2]; break;
            default:
                return failed(GrblError::UnsupportedCommand);
            }
            if (valueLetters.contains(letter))
                return failed(GrblError::WordRepeated);
            // Runs after the repeat check, so "F1 F-1" is answered as a repeated word. Axis,
            // offset, R and L words may be negative.
            if ((letter == 'F' || letter == 'N' || letter == 'P' || letter == 'T' || letter == 'S') && value < 0)
                return failed(GrblError::NegativeValue);
            valueLetters.append(letter);
            // L and T keep only their whole part, as GRBL's byte does.
            *word = letter == 'L' || letter == 'T' ? double(whole) : letter == 'N' ? std::trunc(value) : value;
        }
    }
    return read;
}

// Unlike grblLineText, this refuses a character that acts at once instead of dropping it, and
// leaves case and inner blanks alone. A line that is only a comment comes back empty.
QString lineAsSent(const QString &line, int lineNumber)
{
    QString sent;
    sent.reserve(line.size());
    bool parenthesis = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Kept at its full 16 bits: U+0118 narrowed to a byte would look like the reset 0x18, so
        // the check below tests the range before it casts.
        const char16_t c = line[i].unicode();
        if (parenthesis) {
            if (c == u')')
                parenthesis = false;
            // Comment text is skipped unchecked, whatever characters it holds, since none of it is
            // sent.
            continue;
        }
        if (c == u';')
            break;
        if (c == u'(') {
            parenthesis = true;
            continue;
        }
        // A tab is a blank to GRBL; any other control character, and every
        // byte it acts on at once, would not be part of the line.
        if ((c < 0x20 && c != u'\t') || c == 0x7F || (c < 0x100 && isGrblRealtimeByte(static_cast<unsigned char>(c))) ||
            c >= 0x100)
            throw HankoError(QStringLiteral("%1行目の%2文字目に機械へ送れない文字があります（%3）")
                                 .arg(lineNumber)
                                 .arg(i + 1)
                                 .arg(quotedLine(line)));
        sent += line[i];
    }
    // Blanks before a comment that is gone would only take room in the controller's buffer.
    while (!sent.isEmpty() && sent.back() == u' ' && sent.size() < line.size())
        sent.chop(1);
    // The size test in the loop above leaves a line without a comment exactly as written, trailing
    // blanks included, while "G1 X2 (a)" is sent as "G1 X2".
    return sent;
}

// Gives one entry for each input line, empty ones included, so an index into the result is also an
// index into the program. Line numbers in errors count from 1.
QStringList linesAsSent(const QStringList &lines)
{
    QStringList sent;
    sent.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        sent << lineAsSent(lines[i], int(i + 1));
    return sent;
}

} // namespace hanko
