// qel: gui
#include "windowparts/WindowHeading.h"

#include "platform/Appearance.h"
#include "platform/Form.h"

#include <QFrame>
#include <QLabel>
#include <QRect>

using platform::Form;

void WindowHeading::buildHeading(Form *form, const QString &title, int widthTwips, const QRect &outlineTwips)
{
    // Labels are bold 8.25 point by default; the two title labels are set larger once made.
    const QFont labelFont = platform::pointFont(form->font(), 8.25, true);
    auto label = [&](const char *name, const QString &text, unsigned colour) {
        return platform::colouredLabel(form, name, text, labelFont, colour);
    };

    // lblProgName starts empty and lies within the band of lblProgNameGreen, which holds the title
    // and is raised above it.
    lblProgName = label("lblProgName", QString(), 0x000000);
    lblProgName->setFont(platform::pointFont(form->font(), 13.5, true));
    lblProgNameGreen = label("lblProgNameGreen", title, 0x008000);
    lblProgNameGreen->setFont(platform::pointFont(form->font(), 18, true));
    lblCreditUnionName = label("lblCreditUnionName", QStringLiteral(" Sample Credit Union Ltd"), 0x404040);
    lblThisYear = label("lblThisYear", QStringLiteral("Year-end 30 September 2003"), 0x404040);
    lblToday = label("lblToday", QStringLiteral("today"), 0x800000);
    for (QLabel *l : {lblProgName, lblProgNameGreen, lblCreditUnionName, lblThisYear, lblToday})
        l->setAlignment(Qt::AlignCenter);
    Form::placeTwips(lblProgName, 0, 120, widthTwips, 375);
    Form::placeTwips(lblProgNameGreen, 0, 60, widthTwips, 495);
    lblProgNameGreen->raise();
    // The three lines below follow with no gap: each is 255 twips high, at 600, 855 and 1110.
    Form::placeTwips(lblCreditUnionName, 0, 600, widthTwips, 255);
    Form::placeTwips(lblThisYear, 0, 855, widthTwips, 255);
    Form::placeTwips(lblToday, 0, 1110, widthTwips, 255);

    // Each frame is a child of the one before, placed 30 twips in on every side, so each step is
    // 60 smaller: with a 9000 twip wide outline, red is 8940 wide and green 8880.
    const int width = outlineTwips.width(), height = outlineTwips.height();
    fraOutlineBlack = platform::outlineFrame(form, "fraOutlineBlack", 0x000000);
    Form::placeTwips(fraOutlineBlack, outlineTwips.x(), outlineTwips.y(), width, height);
    fraOutlineRed = platform::outlineFrame(fraOutlineBlack, "fraOutlineRed", 0x0000C0);
    Form::placeTwips(fraOutlineRed, 30, 30, width - 60, height - 60);
    fraOutlineGreen1 = platform::outlineFrame(fraOutlineRed, "fraOutlineGreen1", 0x008000);
    Form::placeTwips(fraOutlineGreen1, 30, 30, width - 120, height - 120);
}
