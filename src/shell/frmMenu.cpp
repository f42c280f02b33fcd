// qel: gui
#include "shell/frmMenu.h"

#include "data/QELModules.h"
#include "platform/CommandButton.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ProcessStarter.h"
#include "platform/Program.h"
#include "platform/Twips.h"
#include "register/frmQELMaint.h"
#include "register/frmQELView.h"
#include "returns/annual/frmQELAnnualReturn.h"
#include "returns/periodic/frmQELOUTPUT.h"
#include "settings/MenuSettings.h"
#include "shell/frmAbout.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// Title until setMainCaption replaces it; the message boxes take whatever title the window has
// when they open.
const auto kCaption = QStringLiteral(" QEL administration");

// The picture behind the window and in Picture1: a soft gradient with the program's lettering
// to the right of the settings controls.
QPixmap drawPicture()
{
    // Drawn at a fixed 661 by 512 pixels, and PictureArea repeats its edges where the window is
    // larger. The painter lives in the inner block so that its drawing is finished before the
    // image is converted and returned.
    QImage image(661, 512, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        // A diagonal wash from pale at the top left to blue along the line to (300, 512); points
        // past that line's end keep the end colour.
        QLinearGradient wash(0, 0, 300, 512);
        wash.setColorAt(0.0, QColor(0xf6, 0xf8, 0xfb));
        wash.setColorAt(1.0, QColor(0xcc, 0xda, 0xea));
        p.fillRect(image.rect(), wash);

        // A white glow centred behind the lettering fades to fully transparent at radius 300, so
        // it only lightens what the wash laid down.
        QRadialGradient glow(QPointF(430, 250), 300);
        glow.setColorAt(0.0, QColor(255, 255, 255, 150));
        glow.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(image.rect(), glow);

        QFont letters(QStringLiteral("Serif"));
        letters.setPixelSize(150);
        letters.setBold(true);
        letters.setLetterSpacing(QFont::AbsoluteSpacing, 10);
        p.setFont(letters);
        // The word is drawn twice in the same 440 by 190 box: first in translucent white shifted 3
        // pixels right and down as a highlight, then in dark blue on top.
        const QRect word(200, 140, 440, 190);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(word.translated(3, 3), Qt::AlignCenter, QStringLiteral("QEL"));
        p.setPen(QColor(0x22, 0x3d, 0x63));
        p.drawText(word, Qt::AlignCenter, QStringLiteral("QEL"));

        // The rule at y 336 sits just under the word's box, which ends at y 330, and above the
        // subtitle's box, which starts at y 344.
        p.setPen(QPen(QColor(0x22, 0x3d, 0x63, 120), 2));
        p.drawLine(QPointF(260, 336), QPointF(580, 336));

        QFont subtitle(QStringLiteral("Sans Serif"));
        subtitle.setPixelSize(22);
        subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        p.setFont(subtitle);
        p.setPen(QColor(0x3b, 0x57, 0x7d));
        p.drawText(QRect(200, 344, 440, 40), Qt::AlignCenter, QStringLiteral("administration"));
    }
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB888));
}

// The window's own picture, drawn at its top left behind the controls.
class PictureArea : public QWidget
{
public:
    // m_corner is the picture's bottom right pixel, taken once here so that paintEvent need not
    // turn the pixmap into an image on every paint.
    PictureArea(const QPixmap &picture, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
        , m_corner(picture.toImage().pixelColor(picture.width() - 1, picture.height() - 1))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Where the window is larger than the picture, the picture's last column and row carry
        // on, so that no strip of background shows beside the picture box.
        QPainter p(this);
        const int w = m_picture.width();
        const int h = m_picture.height();
        p.drawPixmap(0, 0, m_picture);
        // Extra width is covered by stretching the picture's last one-pixel column: an area 700
        // pixels wide over the 661 pixel picture stretches column 660 over x 661 to 699.
        if (width() > w)
            p.drawPixmap(QRect(w, 0, width() - w, h), m_picture, QRect(w - 1, 0, 1, h));
        // Extra height likewise stretches the last row, but only as wide as the picture.
        if (height() > h)
            p.drawPixmap(QRect(0, h, w, height() - h), m_picture, QRect(0, h - 1, w, 1));
        // The area both right of and below the picture is covered by neither stretch, so it takes
        // the single corner colour.
        if (width() > w && height() > h)
            p.fillRect(QRect(w, h, width() - w, height() - h), m_corner);
    }

private:
    QPixmap m_picture;
    QColor m_corner;
};

// A check box whose caption wraps within its width, as the narrow settings boxes need.
class WrappingCheckBox : public QCheckBox
{
public:
    WrappingCheckBox(const QString &caption, QWidget *parent)
        : QCheckBox(caption, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        // The style draws the control with its text cleared, so it paints the indicator and its
        // state but no one-line caption; the caption is then drawn here, wrapped.
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        p.drawControl(QStyle::CE_CheckBox, option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        // The caption starts where the indicator ends plus the style's gap between indicator and
        // label, and takes the rest of the width and the full height, centred vertically.
        const int left =
            indicator.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        // TextShowMnemonic underlines the letter after an ampersand instead of showing the
        // ampersand; passing isEnabled() greys the caption when the box is disabled.
        p.drawItemText(QRect(left, 0, width() - left, height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                       isEnabled(), caption, QPalette::WindowText);
    }

    // A click anywhere inside the widget's rectangle toggles the box, so the wrapped caption lines
    // count as part of it.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

frmMenu::frmMenu(QWidget *parent)
    : platform::Form(parent)
    , m_picture(drawPicture())
{
    using platform::CommandButton;

    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(kCaption);
    setHelpContextID(1000);
    setStartUpPosition(StartUpPosition::CenterScreen);

    m_menuBar = new QMenuBar(this);
    m_munufile = m_menuBar->addMenu(QStringLiteral("File"));
    m_munufile->setObjectName(QStringLiteral("munufile"));
    m_mnuAbout = m_munufile->addAction(QStringLiteral("About"));
    m_mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    m_mnuDash = m_munufile->addSeparator();
    m_mnuDash->setObjectName(QStringLiteral("mnuDash"));
    m_mnuExit = m_munufile->addAction(QStringLiteral("E&xit"));
    m_mnuExit->setObjectName(QStringLiteral("mnuExit"));

    // The client area paints the picture under the menu bar; Picture1 and the button frame are its
    // children, placed in twips from its top left.
    auto *client = new PictureArea(m_picture, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(client);

    // Picture1 shows the same picture again, starting 2400 twips in, to the right of the button
    // frame; the settings controls are its children, so their positions count from its top left.
    m_Picture1 = new QLabel(client);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    m_Picture1->setPixmap(m_picture);
    m_Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(m_Picture1, 2400, 0, 9855, 7575);

    // Click focus keeps the text boxes out of the Tab chain, which visits only the widgets listed
    // below.
    auto textBox = [this](const char *name, int left, int top, int width, int height) {
        auto *box = new QLineEdit(m_Picture1);
        box->setObjectName(QLatin1String(name));
        box->setFocusPolicy(Qt::ClickFocus);
        placeTwips(box, left, top, width, height);
        return box;
    };
    // The SQL subset, user name and password boxes are hidden, yet they still hold what Form_Load
    // loads and what the DatabaseSettings getters return.
    m_SQLSubset = textBox("SQLSubset", 1365, 1380, 375, 285);
    m_SQLSubset->setEchoMode(QLineEdit::Password);
    m_SQLSubset->setVisible(false);
    m_sqlUserName = textBox("sqlUserName", 120, 1380, 375, 285);
    m_sqlUserName->setVisible(false);
    m_sqlPW = textBox("sqlPW", 765, 1380, 375, 285);
    m_sqlPW->setEchoMode(QLineEdit::Password);
    m_sqlPW->setVisible(false);

    // The two check boxes are wider than the text box between them, so that their captions fit
    // in the desktop's fonts, which run wider than the ones the layout was drawn for; the
    // picture has room for them.
    const int checkBoxWidth = 2535;
    // Checked here, but Form_Load then sets it from the saved settings.
    m_chkAdmin = new WrappingCheckBox(QStringLiteral("Use SA login for sql?"), m_Picture1);
    m_chkAdmin->setObjectName(QStringLiteral("chkAdmin"));
    m_chkAdmin->setChecked(true);
    placeTwips(m_chkAdmin, 120, 2700, checkBoxWidth, 435);

    // The database box lies between the two check boxes: chkSQL covers 1800 to 2355 twips down,
    // this box 2400 to 2685, and chkAdmin starts at 2700.
    m_txtDatabase = textBox("txtDatabase", 120, 2400, 1695, 285);

    m_chkSQL = new WrappingCheckBox(QStringLiteral("Are we connecting to SQL server?"), m_Picture1);
    m_chkSQL->setObjectName(QStringLiteral("chkSQL"));
    placeTwips(m_chkSQL, 120, 1800, checkBoxWidth, 555);

    m_fraButtons = new QGroupBox(client);
    m_fraButtons->setObjectName(QStringLiteral("fraButtons"));
    placeTwips(m_fraButtons, 120, 0, 2295, 7575);

    // Each button is 735 twips high and the tops step by 840, leaving 105 twips between them: the
    // first covers 360 to 1095, the next starts at 1200, and the eighth at 6240.
    auto button = [this](const char *name, const QString &caption, int top) {
        auto *b = new CommandButton(caption, m_fraButtons);
        b->setObjectName(QLatin1String(name));
        placeTwips(b, 120, top, 2055, 735);
        return b;
    };
    m_cmdEntry = button("cmdEntry", QStringLiteral("QEL &maintenance"), 360);
    m_cmdEnquiry = button("cmdEnquiry", QStringLiteral("QEL &enquiry"), 1200);
    m_cmdOutput = button("cmdOutput", QStringLiteral("QEL &output"), 2040);
    m_cmdSubmit = button("cmdSubmit", QStringLiteral("QEL &submission"), 2880);
    m_cmdEditReturn = button("cmdEditReturn", QStringLiteral("Edit QEL &return"), 3720);
    m_cmdAnnualReturn = button("cmdAnnualReturn", QStringLiteral("&Annual return output"), 4560);
    m_cmdEditAnReturn = button("cmdEditAnReturn", QStringLiteral("Edit A&nnual return"), 5400);
    m_cmdExit = button("cmdExit", QStringLiteral("E&xit QEL "), 6240);

    // Tab visits the buttons and the two shown check boxes by their tab index; Exit comes
    // before the two annual-return buttons.
    const QList<QWidget *> tabOrder{m_cmdEntry,        m_cmdEnquiry,     m_cmdOutput, m_cmdSubmit,
                                    m_cmdEditReturn,   m_cmdExit,        m_chkAdmin,  m_chkSQL,
                                    m_cmdAnnualReturn, m_cmdEditAnReturn};
    // Each call links one widget to the next, so the ten widgets take nine calls and the chain
    // follows the list exactly.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    m_cmdEntry->setFocus();

    connect(m_cmdEntry, &QPushButton::clicked, this, &frmMenu::cmdEntry_Click);
    connect(m_cmdEnquiry, &QPushButton::clicked, this, &frmMenu::cmdEnquiry_Click);
    connect(m_cmdOutput, &QPushButton::clicked, this, &frmMenu::cmdOutput_Click);
    connect(m_cmdSubmit, &QPushButton::clicked, this, &frmMenu::cmdSubmit_Click);
    connect(m_cmdEditReturn, &QPushButton::clicked, this, &frmMenu::cmdEditReturn_Click);
    connect(m_cmdAnnualReturn, &QPushButton::clicked, this, &frmMenu::cmdAnnualReturn_Click);
    connect(m_cmdEditAnReturn, &QPushButton::clicked, this, &frmMenu::cmdEditAnReturn_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmMenu::cmdExit_Click);
    connect(m_mnuAbout, &QAction::triggered, this, &frmMenu::mnuAbout_Click);
    connect(m_mnuExit, &QAction::triggered, this, &frmMenu::mnuExit_Click);

    // The height adds the menu bar's height to the 7680 twip client height, since the layout puts
    // the menu bar above the client area.
    resize(platform::twips(12315), platform::twips(7680) + m_menuBar->sizeHint().height());

    // Registers this window as the current settings store, so code that reads
    // DatabaseSettings::current() reads these controls live.
    DatabaseSettings::setCurrent(this);
}

frmMenu::~frmMenu()
{
    // Clears the registration only while it still points here, so a store registered later is not
    // undone.
    if (DatabaseSettings::current() == this)
        DatabaseSettings::setCurrent(nullptr);
}

QString frmMenu::txtDatabase() const
{
    return m_txtDatabase->text();
}

int frmMenu::chkSQL() const
{
    return m_chkSQL->isChecked() ? 1 : 0;
}

int frmMenu::chkAdmin() const
{
    return m_chkAdmin->isChecked() ? 1 : 0;
}

QString frmMenu::sqlUserName() const
{
    return m_sqlUserName->text();
}

QString frmMenu::sqlPW() const
{
    return m_sqlPW->text();
}

QString frmMenu::SQLSubset() const
{
    return m_SQLSubset->text();
}

void frmMenu::setMainCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void frmMenu::Form_Load()
{
    platform::Help::setHelpFile(platform::Paths::folderPrefix(platform::Paths::programFolder()) +
                                QStringLiteral("QELHelp.chm>main"));

    MenuSettings settings;
    {
        // The wait cursor covers only the loading; it is restored when the block ends, before the
        // controls are filled.
        platform::Hourglass wait;
        settings = LoadMenuSettings();
    }
    m_txtDatabase->setText(settings.txtDatabase);
    // Only a saved value of exactly 1 checks a box; any other number leaves it clear, chkAdmin
    // included.
    m_chkSQL->setChecked(settings.chkSQL == 1);
    m_chkAdmin->setChecked(settings.chkAdmin == 1);
    m_sqlPW->setText(settings.sqlPW);
    m_sqlUserName->setText(settings.sqlUserName);
    m_SQLSubset->setText(settings.SQLSubset);
}

void frmMenu::closeEvent(QCloseEvent *event)
{
    // The settings store lives in this window, so closing it ends the program as Exit does.
    event->ignore();
    // The ignored event keeps Qt from closing just this window; ending the program is left to
    // Program::end.
    platform::Program::end();
}

void frmMenu::cmdEntry_Click()
{
    frmQELMaint::showWindow();
}

void frmMenu::cmdEnquiry_Click()
{
    frmQELView::showWindow();
}

void frmMenu::cmdOutput_Click()
{
    frmQELOUTPUT::showWindow();
}

void frmMenu::cmdAnnualReturn_Click()
{
    frmQELAnnualReturn::showWindow();
}

void frmMenu::cmdSubmit_Click()
{
    bool started = false;
    {
        // Finding the program walks its folders, which may sit on a slow share.
        platform::Hourglass wait;
        started = platform::ProcessStarter::start(
            QStringLiteral("C:\\Program Files\\Qelmora Interface\\Qelmora.exe"), {},
            platform::WindowStyle::NormalFocus);
    }
    // The hourglass block has already ended, so the wait cursor is gone while the user reads this
    // message.
    if (!started) {
        platform::MessageBox::show(
            this,
            QStringLiteral("Unable to find the submission program - please run this application manually"),
            windowTitle(), platform::MsgButtons::OK, platform::MsgIcon::Information);
    }
}

void frmMenu::cmdEditReturn_Click()
{
    openInNotepad(QStringLiteral("IRReturn.txt"));
}

void frmMenu::cmdEditAnReturn_Click()
{
    openInNotepad(QStringLiteral("Qelanrtn.txt"));
}

void frmMenu::openInNotepad(const QString &fileName)
{
    QString file;
    bool started = false;
    {
        // The settings file may sit on a slow share.
        platform::Hourglass wait;
        file = GetReturnsPath() + fileName;
        // The failure callback holds the window through a QPointer, so a report that comes once
        // the window is gone does nothing; the path is captured by value.
        QPointer<frmMenu> self(this);
        // A report of a missing file is told as such; any other failure is told as no working
        // editor.
        const auto openerFailed = [self, file](platform::OpenerFailure failure) {
            if (self)
                self->tellNotOpened(file, failure == platform::OpenerFailure::FileMissing,
                                    QStringLiteral("the desktop's opener found none that works"));
        };
        started = platform::ProcessStarter::startCommandLine(
            QStringLiteral("notepad ") + file, platform::WindowStyle::MaximizedFocus, openerFailed);
    }
    // When the start succeeds, any failure the opener reports comes through openerFailed instead.
    if (started)
        return;
    // Telling a user the return is missing when it is there sends them looking for the wrong
    // fault: here it is the editor that is missing.
    const bool there = QFileInfo(platform::Paths::resolve(file)).isFile();
    tellNotOpened(file, !there, QStringLiteral("neither notepad nor xdg-open was found"));
}

void frmMenu::tellNotOpened(const QString &file, bool missing, const QString &why)
{
    // With missing false, the user reads that no text editor could be started, then the reason in
    // brackets, then to open the file by hand.
    const QString shown = platform::Paths::shown(file);
    const QString text = missing ? QStringLiteral("Unable to find the document ") + shown +
                                       QStringLiteral(" - please find this file manually")
                                 : QStringLiteral("Unable to open the document ") + shown +
                                       QStringLiteral(": no text editor could be started (") + why +
                                       QStringLiteral(") - please open this file manually");
    platform::MessageBox::show(this, text, windowTitle(), platform::MsgButtons::OK,
                               platform::MsgIcon::Information);
}

void frmMenu::cmdExit_Click()
{
    platform::Program::end();
}

void frmMenu::mnuAbout_Click()
{
    frmAbout::showWindow(this);
}

void frmMenu::mnuExit_Click()
{
    // The menu's Exit ends the program just as the Exit button does.
    platform::Program::end();
}
