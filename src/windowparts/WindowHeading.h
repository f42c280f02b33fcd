// qel: gui
#pragma once

class QFrame;
class QLabel;
class QRect;
class QString;

namespace platform {
class Form;
}

// The heading of the work windows: the title over a blank band, then the credit union's name,
// the year and today's date, centred across the window; below them black, red and green outline
// frames, each 30 twips inside the one before, round the window's work area.
struct WindowHeading
{
    QLabel *lblProgName = nullptr;
    QLabel *lblProgNameGreen = nullptr;
    QLabel *lblCreditUnionName = nullptr;
    QLabel *lblThisYear = nullptr;
    QLabel *lblToday = nullptr;

    QFrame *fraOutlineBlack = nullptr;
    QFrame *fraOutlineRed = nullptr;
    QFrame *fraOutlineGreen1 = nullptr;

    // Makes them on a window widthTwips wide, the black frame at outlineTwips; the work area
    // goes inside fraOutlineGreen1.
    void buildHeading(platform::Form *form, const QString &title, int widthTwips, const QRect &outlineTwips);
};
