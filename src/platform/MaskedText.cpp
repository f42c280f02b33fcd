/*
 * Parses a mask into positions, keeps one cell per position, and performs all the editing of a
 * masked box on them: laying a text in, typing a character, erasing, and moving the caret past
 * literals. setMask must come first, since it rebuilds the positions and empties every cell, and
 * every other method indexes both lists by the same position. Carets are indices into the
 * displayed text, which has exactly one character per position.
 */
#include "platform/MaskedText.h"

#include <algorithm>

namespace platform {

void MaskedText::setMask(const QString &mask)
{
    m_mask = mask;
    m_positions.clear();
    // A case marker holds for every later position until the other marker appears; markers take no
    // position, so ">a<a" has length 2, with the first position upper case and the second lower.
    Case caseMode = Case::AsTyped;
    for (const QChar ch : mask) {
        switch (ch.unicode()) {
        case u'>':
            caseMode = Case::Upper;
            continue;
        case u'<':
            caseMode = Case::Lower;
            continue;
        case u'#':
        case u'9':
            m_positions.append({Kind::Digit, caseMode, QChar()});
            break;
        case u'A':
        case u'a':
            m_positions.append({Kind::LetterOrDigit, caseMode, QChar()});
            break;
        default:
            m_positions.append({Kind::Literal, caseMode, ch});
            break;
        }
    }
    // One cell per position, all null, so a new mask starts empty.
    m_cells = QList<QChar>(m_positions.size());
}

bool MaskedText::isLiteral(int pos) const
{
    return pos >= 0 && pos < length() && m_positions.at(pos).kind == Kind::Literal;
}

QString MaskedText::displayed() const
{
    QString out;
    out.reserve(length());
    for (int p = 0; p < length(); ++p) {
        if (isLiteral(p))
            out += m_positions.at(p).literal;
        else
            out += m_cells.at(p).isNull() ? m_prompt : m_cells.at(p);
    }
    return out;
}

QString MaskedText::typed() const
{
    QString out;
    for (int p = 0; p < length(); ++p) {
        if (!isLiteral(p) && !m_cells.at(p).isNull())
            out += m_cells.at(p);
    }
    return out;
}

void MaskedText::lay(const QString &text)
{
    m_cells.fill(QChar());
    qsizetype i = 0;
    for (int p = 0; p < length() && i < text.size(); ++p) {
        if (isLiteral(p)) {
            // A matching literal in the text is consumed; any other character is kept for the next
            // editable position. For example, "1234" laid into "##/##" gives "12/34".
            if (text.at(i) == m_positions.at(p).literal)
                ++i;
            continue;
        }
        const QChar c = text.at(i++);
        if (c == m_prompt)
            continue;
        // A refused character is still consumed and leaves its position empty: "1x34" laid into
        // "####" fills 1, empty, 3, 4.
        if (const auto held = accepted(p, c))
            m_cells[p] = *held;
    }
}

int MaskedText::selectionEnd(int start, int selLength) const
{
    // Clamped before adding, so that a length as large as INT_MAX cannot overflow.
    return start + std::clamp(selLength, 0, length() - start);
}

std::optional<int> MaskedText::type(QChar c, int selStart, int selLength)
{
    const int start = std::clamp(selStart, 0, length());
    const int end = selectionEnd(start, selLength);

    // Typing the literal that stands at the caret steps over it.
    for (int p = start; isLiteral(p); ++p) {
        if (m_positions.at(p).literal == c) {
            erase(start, end);
            return pastLiterals(p + 1);
        }
    }
    // The caret has already stepped over the literal typed now, as when a date is typed in full
    // with its slashes: take it without a complaint.
    if (start == end) {
        // Only for a bare caret: nothing is filled and the caret stays where it is.
        for (int p = start - 1; isLiteral(p); --p) {
            if (m_positions.at(p).literal == c)
                return start;
        }
    }

    const int target = nextEditable(start);
    if (target < 0)
        return std::nullopt;
    const auto held = accepted(target, c);
    if (!held)
        return std::nullopt;
    // Erasing only after acceptance means a refused character leaves the selection's contents
    // untouched.
    erase(start, end);
    m_cells[target] = *held;
    return pastLiterals(target + 1);
}

void MaskedText::erase(int from, int to)
{
    const int end = std::min(to, length());
    for (int p = std::max(from, 0); p < end; ++p)
        m_cells[p] = QChar();
}

int MaskedText::backspace(int caret)
{
    // Clamped first, so that a caret as small as INT_MIN cannot overflow.
    const int from = std::clamp(caret, 0, length());
    // Steps back over literals and empties the nearest editable position, where the caret lands.
    // In "##/##" with the caret at 3, this clears position 1 and returns 1. With no editable
    // position before the caret, the caret stays.
    for (int p = from - 1; p >= 0; --p) {
        if (!isLiteral(p)) {
            m_cells[p] = QChar();
            return p;
        }
    }
    return from;
}

int MaskedText::deleteForward(int caret)
{
    const int target = nextEditable(caret);
    // With no editable position left, nothing changes.
    if (target < 0)
        return caret;
    m_cells[target] = QChar();
    return pastLiterals(target + 1);
}

int MaskedText::endOfTyping() const
{
    for (int p = length() - 1; p >= 0; --p) {
        if (!isLiteral(p) && !m_cells.at(p).isNull())
            return pastLiterals(p + 1);
    }
    // When nothing is typed this is the first editable position, or length() when the mask holds
    // only literals.
    return pastLiterals(0);
}

std::optional<QChar> MaskedText::accepted(int pos, QChar c) const
{
    const Position &position = m_positions.at(pos);
    QChar held = c;
    if (position.caseMode == Case::Upper)
        held = c.toUpper();
    else if (position.caseMode == Case::Lower)
        held = c.toLower();
    // Only ASCII digits count as digits, while LetterOrDigit takes any Unicode letter.
    const bool digit = held >= u'0' && held <= u'9';
    switch (position.kind) {
    case Kind::Digit:
        return digit ? std::optional(held) : std::nullopt;
    case Kind::LetterOrDigit:
        return digit || held.isLetter() ? std::optional(held) : std::nullopt;
    case Kind::Literal:
        break;
    }
    return std::nullopt;
}

int MaskedText::nextEditable(int pos) const
{
    // A negative position starts from 0; the result is -1 when only literals remain.
    const int p = pastLiterals(std::max(pos, 0));
    return p < length() ? p : -1;
}

int MaskedText::pastLiterals(int pos) const
{
    // This stops at length(), since isLiteral is false out of range.
    while (isLiteral(pos))
        ++pos;
    return pos;
}

} // namespace platform
