#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The content of a masked edit box, kept apart from the widget so that the rules can be
// checked without one. Each position of the mask is either a literal, shown as it is, or a
// place for one character, shown as the prompt character while it is empty:
//   "#", "9"  a digit
//   "A", "a"  a letter or a digit
//   ">", "<"  no position: letters typed after it become capitals (">") or small ("<")
//   anything else is a literal.
// Editing is overwrite-style: a character fills a position, removing one empties it, and
// nothing ever shifts along.
class MaskedText
{
public:
    void setMask(const QString &mask);
    const QString &mask() const { return m_mask; }
    bool hasMask() const { return !m_mask.isEmpty(); }

    void setPromptChar(QChar prompt) { m_prompt = prompt; }
    QChar promptChar() const { return m_prompt; }

    int length() const { return int(m_positions.size()); }
    bool isLiteral(int pos) const;

    // Literals and prompts included.
    QString displayed() const;
    // Only the characters that fill positions.
    QString typed() const;

    // Lays a text into the positions from the first: a prompt leaves a position empty, a literal
    // of the text at a literal position is taken as that literal, and a character that the
    // position does not accept leaves it empty. Characters beyond the mask are ignored.
    void lay(const QString &text);

    // Types one character with the given selection (length 0 for a caret). Returns the caret
    // after it, or nothing when the character is refused; a refused character changes nothing.
    std::optional<int> type(QChar c, int selStart, int selLength);

    // Empties the positions in [from, to).
    void erase(int from, int to);
    // Empties the position before the caret; returns the caret after it.
    int backspace(int caret);
    // Empties the position at the caret (or the next one after literals) and steps past it.
    int deleteForward(int caret);

    // Where typing carries on: just after the last filled position and the literals that follow
    // it, or the first position a key can fill when nothing is typed.
    int endOfTyping() const;

private:
    enum class Kind { Digit, LetterOrDigit, Literal };
    enum class Case { AsTyped, Upper, Lower };
    struct Position
    {
        Kind kind = Kind::Literal;
        Case caseMode = Case::AsTyped;
        QChar literal;
    };

    // The character as the position would hold it, or nothing when it does not accept it.
    std::optional<QChar> accepted(int pos, QChar c) const;
    // The end of a selection that starts at start (already within the text).
    int selectionEnd(int start, int selLength) const;
    int nextEditable(int pos) const;
    int pastLiterals(int pos) const;
    std::optional<int> typeAt(QChar c, int caret);

    QString m_mask;
    QChar m_prompt = u'_';
    QList<Position> m_positions;
    QList<QChar> m_cells; // a null QChar is an empty position; literals stay null
};

} // namespace platform
