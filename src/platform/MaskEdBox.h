// qel: gui
#pragma once

#include "platform/MaskedText.h"
#include "platform/TextBox.h"

namespace platform {

// The masked edit box of the windows. With a mask, the box always shows every position of the
// mask, literals as they are and the prompt in each empty position, and typing fills positions
// (see MaskedText). Without a mask it is a plain box whose typing stops at maxLength().
//
// KeyPress handlers (ControlEvents) see each key first; the masking happens in the box itself,
// on whatever key they let through. A key that the box cannot take beeps. Pasted and dropped text
// is judged the same way, character by character, and taken whole or not at all (TextBox).
//
// Entered with the mouse, the box is as entered with Tab (TextBox). A click in a masked box that
// has the focus puts the caret no further than where typing carries on (the first position a key
// can fill, in an empty box), so that every key typed next is kept; text pasted with the middle
// button or dropped lands there too.
class MaskEdBox : public TextBox
{
    Q_OBJECT
public:
    explicit MaskEdBox(QWidget *parent = nullptr);

    // Lays the current text into the new mask; an empty mask makes a plain box.
    void setMask(const QString &mask);
    QString mask() const { return m_content.mask(); }
    void setPromptChar(QChar prompt);
    QChar promptChar() const { return m_content.promptChar(); }

    // The text as shown: with a mask, its literals and a prompt in each empty position.
    QString Text() const { return text(); }
    QString FormattedText() const { return text(); }
    // With a mask, only the characters in filled positions; without one, the whole text.
    QString typedText() const;
    // The program's own write. With a mask the text is laid into the positions (MaskedText::lay);
    // without one the box shows exactly this text, even beyond maxLength(). The caret goes to
    // the start.
    void setBoxText(const QString &text);

    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);

    // Limits what the user can type into a box without a mask; the program's own writes are not
    // limited. These hide QLineEdit's own, which would also cut the program's writes.
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }

    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

signals:
    // Once for every change of the shown text, typed or written by the program.
    void Change();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    bool typeCharacter(QChar c) override;
    void restoreText(const QString &text) override;
    void holdChanges(bool hold) override;
    int landingPosition(const QPoint &point) override;
    void cutSelection() override;
    void eraseSelection() override;

private:
    bool masked() const { return m_content.hasMask(); }
    bool editMasked(QKeyEvent *event);
    void showContent(int caret);
    void textWasChanged();
    void reportChange();

    MaskedText m_content;
    int m_maxLength = 32767;
    QString m_tag;
    QString m_reported;     // the text that the last Change reported
    bool m_writing = false; // the box itself is writing the line edit's text
    bool m_holdingChanges = false;
};

} // namespace platform
