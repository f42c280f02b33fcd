// qel: gui
#include "shell/frmAbout.h"

#include "platform/Appearance.h"
#include "platform/CommandButton.h"
#include "platform/Hourglass.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "shell/SysInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// Makes a label whose text colour is set to black through its palette; it is used for the title,
// description and disclaimer, while lblVersion keeps the default colour.
QLabel *blackLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    platform::setRole(label, QPalette::WindowText, Qt::black);
    return label;
}

} // namespace

// Builds a fixed-size dialog whose controls are placed in twips through placeTwips; the title,
// version and description texts are filled in later by Form_Load.
frmAbout::frmAbout(QWidget *parent)
    : platform::Form(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::twips(5730), platform::twips(3555));

    m_lblTitle = blackLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_lblTitle->font();
    // The title is bold, at 1.6 times the label's default point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_lblTitle->setFont(titleFont);
    placeTwips(m_lblTitle, 1050, 240, 3885, 480);

    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    placeTwips(m_lblVersion, 1050, 780, 3885, 225);

    m_lblDescription = blackLabel(this);
    m_lblDescription->setObjectName(QStringLiteral("lblDescription"));
    m_lblDescription->setWordWrap(true);
    m_lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(m_lblDescription, 1080, 1245, 3885, 1170);

    m_lblDisclaimer = blackLabel(this);
    m_lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    m_lblDisclaimer->setWordWrap(true);
    m_lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblDisclaimer->setText(QStringLiteral("Warning: this program is protected by copyright and is licensed "
                                            "for the credit union's own use only."));
    placeTwips(m_lblDisclaimer, 255, 2625, 3870, 825);

    m_cmdOK = new platform::CommandButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    placeTwips(m_cmdOK, 4245, 2625, 1260, 345);

    m_cmdSysInfo = new platform::CommandButton(QStringLiteral("&System Info..."), this);
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    placeTwips(m_cmdSysInfo, 4260, 3075, 1245, 345);

    // Tab moves from OK to System Info, and OK gets the first focus.
    setTabOrder(m_cmdOK, m_cmdSysInfo);
    m_cmdOK->setFocus();
    setDefaultButton(m_cmdOK);
    setCancelButton(m_cmdOK);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

// Keeps the single window in a function-level QPointer, which empties when the window is
// destroyed.
frmAbout *frmAbout::showWindow(QWidget *owner)
{
    static QPointer<frmAbout> slot;
    // Only a window that was not already open is centred, so one the user has moved stays where it
    // is.
    const bool opening = !slot;
    platform::showForm(slot);
    if (opening && slot) {
        QRect frame = slot->frameGeometry();
        // The window is centred over the owner's frame when there is an owner, and otherwise on
        // the available area of its screen.
        if (owner)
            frame.moveCenter(owner->frameGeometry().center());
        else if (const QScreen *s = slot->screen())
            frame.moveCenter(s->availableGeometry().center());
        slot->move(frame.topLeft());
    }
    return slot;
}

void frmAbout::Form_Load()
{
    const QString title = QCoreApplication::applicationName();
    setWindowTitle(QStringLiteral("About ") + title);
    m_lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                              .arg(QEL_VERSION_MAJOR)
                              .arg(QEL_VERSION_MINOR)
                              .arg(QEL_VERSION_PATCH));
    // For example, an executable "qel.exe" gives "qel - " followed by the file description.
    m_lblDescription->setText(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                              QStringLiteral(" - ") + QStringLiteral(QEL_FILE_DESCRIPTION));
    m_lblTitle->setText(title);
}

void frmAbout::cmdOK_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    // Calls the member of the same name, which tells the user when the start fails.
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    bool started = false;
    {
        // The block ends the wait cursor before any message box appears.
        platform::Hourglass wait; // the registry file is read to find the program
        started = sysinfo::StartSysInfo();
    }
    if (!started) {
        // No title: the message box shows the application's title.
        platform::MessageBox::show(this, QStringLiteral("System Information Is Unavailable At This Time"),
                                   QString(), platform::MsgButtons::OK, platform::MsgIcon::None);
    }
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    platform::Form::paintEvent(event);
    // An etched rule: a grey line with a white one just below it.
    using platform::twips;
    QPainter p(this);
    p.fillRect(QRect(QPoint(twips(90), twips(2445)), QPoint(twips(5654), twips(2445))),
               QColor(0x80, 0x80, 0x80));
    // The white line starts 15 twips lower and further right, is 2 pixels tall, and ends at the
    // same 5654 twips as the grey one.
    p.fillRect(QRect(twips(105), twips(2460), twips(5654) - twips(105) + 1, 2), Qt::white);
}
