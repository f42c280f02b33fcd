// qel: gui
#include "returns/annual/frmQELAnnualReturn.h"

#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/SendKeys.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/CommandButton.h"
#include "platform/ControlEvents.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"
#include "returns/annual/MorlaineOneReturn.h"
#include "returns/annual/MorlaineTwoReturn.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <utility>

// QPointer clears itself when the window it points to is deleted, so showWindow can tell whether
// the one window still exists or a new one must be made.
QPointer<frmQELAnnualReturn> frmQELAnnualReturn::s_window;

using platform::pointFont;
using platform::setRole;
using platform::vbColor;

namespace {

// Used both as the window title and as the title of every failure box that reportFailure shows.
const QString kCaption = QStringLiteral(" QEL - Annual Return Output");
// Where a product list item keeps its code.
constexpr int kProductCodeRole = Qt::UserRole;
// The carriage-return code that EnterAsTab compares with the key a control reports.
constexpr int kKeyEnter = 13;

// kCyan marks a date box that has focus and kWhite restores it on leaving; kGreen marks the
// checked share account option and kBlack the others.
const QColor kCyan = vbColor(0xFFFF00);
const QColor kWhite = vbColor(0xFFFFFF);
const QColor kGreen = vbColor(0x00C000);
const QColor kBlack = vbColor(0x000000);

// While a run is going, the chosen option shows this caption; after the run, cmdOutput1_Click
// finds the marked options by comparing their text with this exact string, so the two must stay in
// step.
QString workingCaption(int account)
{
    return QStringLiteral("Share account %1 - outputing").arg(account);
}

// Replaces workingCaption once the run has finished without error.
QString finalCaption(int account)
{
    return QStringLiteral("Share account %1 - Complete").arg(account);
}

// The connections outlive the window, as they always have: leaving the window keeps them open,
// and its next load replaces them. They go with the application at the latest.
class KeptConnections : public QObject
{
public:
    using QObject::QObject;
    // Shared with the window's own cnMain and cnTran, so a connection lives while either the
    // window or this holder keeps it.
    std::shared_ptr<Connection> cnMain;
    std::shared_ptr<Connection> cnTran;
};

// The holder is made on first use as a child of the application object, so Qt deletes it with the
// application; the QPointer turns null if it is ever destroyed, and the next call makes a new one.
KeptConnections &keptConnections()
{
    static QPointer<KeptConnections> kept;
    if (!kept)
        kept = new KeptConnections(QCoreApplication::instance());
    return *kept;
}

// An Output run: many seconds on a large member file, all on the one user-interface thread. The
// windows stay painted meanwhile (the closed question box must not stay drawn over this one), but
// no user input reaches any of them: no handler ran during a run before, and none may now, so the
// user can neither start a second run nor close the window half-way. Input given meanwhile is
// dropped when the run ends rather than played back, where a click on Output would start the run
// again. Disabling the window instead would grey it for the run and leave the other windows free
// to start work of their own inside it.
class BusyRun : public QObject
{
public:
    // The Hourglass member is built before this body runs, so the pointer changes before the
    // filter goes in; repaint draws the window at once rather than waiting for the event loop.
    explicit BusyRun(QWidget *window)
    {
        QCoreApplication::instance()->installEventFilter(this);
        window->repaint();
    }
    // The body runs before the Hourglass member is destroyed, so the pointer is restored only
    // after queued input has been drained and the filter removed.
    ~BusyRun() override
    {
        // What is queued by now goes through the filter; the cap only guards against a stream
        // of input that never pauses.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        // Removing the filter only after processEvents means the input drained just before is
        // still swallowed; swapping the two lines would deliver it to the window.
        QCoreApplication::instance()->removeEventFilter(this);
    }
    BusyRun(const BusyRun &) = delete;
    BusyRun &operator=(const BusyRun &) = delete;

    // Paints and exposes; user input stays queued for the filter.
    void keepPainted() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

protected:
    // Returning true drops the event for every object in the application, not only this window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A box that something else opens meanwhile (an editor that could not open a return)
        // must still be answerable, or the run would never get back from it.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const auto *widget = qobject_cast<const QWidget *>(watched);
            if (widget && (widget == modal || modal->isAncestorOf(widget)))
                return false;
        }
        // These kinds are not input events by isInputEvent, yet each could start work or close a
        // window, so they are dropped as well.
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::Close:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            // Key, mouse, wheel, touch and similar input events are dropped; painting, timers and
            // everything else pass through.
            return event->isInputEvent();
        }
    }

private:
    platform::Hourglass m_hourglass;
};

} // namespace

// buildControls must run before connectEvents, which connects to the control pointers it creates.
frmQELAnnualReturn::frmQELAnnualReturn(QWidget *parent)
    : platform::Form(parent)
{
    setWindowTitle(kCaption);
    setClientSizeTwips(6090, 6495);
    setHelpContextID(2000);
    setStartUpPosition(StartUpPosition::CenterScreen);
    setFont(pointFont(font(), 8.25, false));
    buildControls();
    connectEvents();
}

// Defined here, where Recordset is a complete type, so the unique_ptr members can be destroyed.
frmQELAnnualReturn::~frmQELAnnualReturn() = default;

frmQELAnnualReturn *frmQELAnnualReturn::showWindow()
{
    return platform::showForm(s_window);
}

// A failure recorded while the load ran before the window was visible is shown from here.
void frmQELAnnualReturn::showEvent(QShowEvent *event)
{
    platform::Form::showEvent(event);
    if (!m_loadFailure.isEmpty()) {
        // Over the window, once it is on the screen, rather than at the screen's corner.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // std::exchange empties the stored failure before the box opens, so a later show
                // event queues nothing and the same failure is reported only once.
                const QStringList failure = std::exchange(m_loadFailure, {});
                if (failure.size() == 2)
                    reportFailure(failure.at(0), failure.at(1));
            },
            Qt::QueuedConnection);
    }
}

// buildHeading runs first because it provides fraOutlineGreen1, the parent of the tab widget.
void frmQELAnnualReturn::buildControls()
{
    buildHeading(this, QStringLiteral("QEL Annual Return Output"), 6090, QRect(120, 1440, 5850, 4935));

    const QFont boldFont = pointFont(font(), 8.25, true);
    // The lambda keeps a reference to boldFont, which lives until buildControls returns and so
    // outlasts every call.
    auto label = [&](QWidget *parent, const char *name, const QString &text, unsigned colour) {
        return platform::colouredLabel(parent, name, text, boldFont, colour);
    };

    SSTab = new QTabWidget(fraOutlineGreen1);
    SSTab->setObjectName(QStringLiteral("SSTab"));
    SSTab->setAutoFillBackground(true);
    // The page colour is copied from the application palette so the tab area does not take another
    // colour from its parent frame.
    setRole(SSTab, QPalette::Window, QApplication::palette().color(QPalette::Window));
    placeTwips(SSTab, 30, 30, 5670, 4755);

    auto dateBox = [](QWidget *parent, const char *name) {
        return platform::maskedBox(parent, name, QStringLiteral("99/99/99"), 8);
    };
    // The frame with the start and end boxes on one line.
    auto datesFrame = [&](QWidget *page, const char *frameName, QLabel *&start, QLabel *&end,
                          platform::MaskEdBox *&startBox, platform::MaskEdBox *&endBox, int tab) {
        auto *frame = new QFrame(page);
        frame->setObjectName(QLatin1String(frameName));
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        placeTwips(frame, 120, 120, 5400, 675);
        // The tab number becomes the name suffix, so tab 1 gives "lblStart1", "mskStartDate1" and
        // so on, matching the member names.
        const QByteArray suffix = QByteArray::number(tab);
        start = label(frame, ("lblStart" + suffix).constData(), QStringLiteral("Start of year"), 0x00C000);
        placeTwips(start, 120, 225, 1215, 255);
        startBox = dateBox(frame, ("mskStartDate" + suffix).constData());
        placeTwips(startBox, 1440, 180, 1035, 315);
        end = label(frame, ("lblEnd" + suffix).constData(), QStringLiteral("End of year"), 0x00C000);
        placeTwips(end, 2880, 225, 1095, 255);
        endBox = dateBox(frame, ("mskEndDate" + suffix).constData());
        placeTwips(endBox, 4020, 180, 1035, 315);
        return frame;
    };
    auto accountFrame = [&](QWidget *page, const char *name) {
        auto *frame = new QGroupBox(QStringLiteral("Select account used for QEL"), page);
        frame->setObjectName(QLatin1String(name));
        placeTwips(frame, 120, 915, 5400, 2640);
        return frame;
    };
    auto button = [&](QWidget *page, const char *name, const QString &caption, int left) {
        auto *b = new platform::CommandButton(caption, page);
        b->setObjectName(QLatin1String(name));
        placeTwips(b, left, 3720, 1215, 495);
        return b;
    };

    auto *page0 = new QWidget;
    page0->setObjectName(QStringLiteral("tabMorlaineOne"));
    fraDates1 = datesFrame(page0, "fraDates1", lblStart1, lblEnd1, mskStartDate1, mskEndDate1, 1);
    fraAccount1 = accountFrame(page0, "fraAccount1");
    // Index 0 of optShareAcc stays empty; the options go down in steps of 540 twips, so option 1
    // sits at 420 and option 4 at 420 + 3 × 540 = 2040.
    for (int i = 1; i <= 4; ++i) {
        auto *option = new QRadioButton(QStringLiteral("Share account %1").arg(i), fraAccount1);
        option->setObjectName(QStringLiteral("optShareAcc%1").arg(i));
        // The colours are set here by hand because toggled is not connected yet, so
        // optShareAcc_Click does not run for this first choice.
        setRole(option, QPalette::WindowText, i == 1 ? kGreen : kBlack);
        placeTwips(option, 480, 420 + (i - 1) * 540, 3615, 315);
        optShareAcc[i] = option;
    }
    optShareAcc[1]->setChecked(true);
    cmdOutput1 = button(page0, "cmdOutput1", QStringLiteral("&Output"), 120);
    cmdExit1 = button(page0, "cmdExit1", QStringLiteral("E&xit"), 4305);

    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("tabMorlaineTwo"));
    fraDates2 = datesFrame(page1, "fraDates2", lblStart2, lblEnd2, mskStartDate2, mskEndDate2, 2);
    fraAccount2 = accountFrame(page1, "fraAccount2");
    lstProduct = new QListWidget(fraAccount2);
    lstProduct->setObjectName(QStringLiteral("lstProduct"));
    // A click chooses or clears one item and leaves the others.
    lstProduct->setSelectionMode(QAbstractItemView::MultiSelection);
    placeTwips(lstProduct, 120, 300, 5160, 2220);
    cmdOutput2 = button(page1, "cmdOutput2", QStringLiteral("&Output"), 120);
    cmdExit2 = button(page1, "cmdExit2", QStringLiteral("E&xit"), 4305);

    SSTab->addTab(page0, QStringLiteral("Morlaine I user output"));
    SSTab->addTab(page1, QStringLiteral("Morlaine II user output"));
    // The Morlaine II tab opens first; Form_Load selects it again after loading products.
    SSTab->setCurrentIndex(1);

    // Each tab's own order; the tab row comes last.
    const QList<QWidget *> order{mskStartDate1,  mskEndDate1, optShareAcc[1], optShareAcc[2], optShareAcc[3],
                                 optShareAcc[4], cmdOutput1,  cmdExit1,       mskStartDate2,  mskEndDate2,
                                 lstProduct,     cmdOutput2,  cmdExit2,       SSTab};
    // Each pair links one widget to the next, so the 14 widgets need 13 calls and the tab row
    // follows the last Exit button.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

void frmQELAnnualReturn::connectEvents()
{
    using platform::ControlEvents;
    // The key is taken by reference so EnterAsTab can set it to zero and the control then ignores
    // it.
    auto enterAsTab = [this](int &key) { EnterAsTab(key); };

    connect(cmdExit1, &QPushButton::clicked, this, &frmQELAnnualReturn::cmdExit1_Click);
    connect(cmdExit2, &QPushButton::clicked, this, &frmQELAnnualReturn::cmdExit2_Click);
    connect(cmdOutput1, &QPushButton::clicked, this, &frmQELAnnualReturn::cmdOutput1_Click);
    connect(cmdOutput2, &QPushButton::clicked, this, &frmQELAnnualReturn::cmdOutput2_Click);

    // Each end box is paired with the start box of its own tab, so its default follows that tab's
    // start date.
    const std::array<std::pair<platform::MaskEdBox *, platform::MaskEdBox *>, 2> tabs{
        {{mskStartDate1, mskEndDate1}, {mskStartDate2, mskEndDate2}}};
    for (const auto &[start, end] : tabs) {
        // The bindings are copied into named captures because C++17 lambdas cannot capture
        // structured bindings directly.
        ControlEvents::onGotFocus(start, [this, start = start] { mskStartDate_GotFocus(start); });
        ControlEvents::onGotFocus(end, [this, start = start, end = end] { mskEndDate_GotFocus(end, start); });
        for (platform::MaskEdBox *box : {start, end}) {
            ControlEvents::onLostFocus(box, [this, box] { mskDate_LostFocus(box); });
            ControlEvents::onKeyPress(box, enterAsTab);
        }
    }

    ControlEvents::onKeyPress(lstProduct, enterAsTab);
    for (int i = 1; i <= 4; ++i) {
        // In the exclusive group, toggled fires for the option being cleared as well as the one
        // being checked, so only the checked one triggers the recolouring.
        connect(optShareAcc[i], &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                optShareAcc_Click();
        });
        ControlEvents::onKeyPress(optShareAcc[i], enterAsTab);
    }
}

// ---------------------------------------------------------------------------------------------
// Load

void frmQELAnnualReturn::Form_Load()
{
    // This is the heading's date label.
    lblToday->setText(formatDdMmYy(platform::Clock::today()));
    // The load runs before the window shows, so its failures are told once the window is there,
    // after the pointer is back.
    platform::Hourglass busy;

    // The connections of an earlier load close as this load makes its own.
    KeptConnections &kept = keptConnections();
    // The old connections are released from the holder before new ones are made.
    kept.cnMain.reset();
    kept.cnTran.reset();
    // The chained assignment gives the window and the holder the same Connection object.
    cnMain = kept.cnMain = std::make_shared<Connection>();
    cnTran = kept.cnTran = std::make_shared<Connection>();
    cnMain->setConnectionString(GetConnectionString(QStringLiteral("Morlaine")));
    cnTran->setConnectionString(GetConnectionString(QStringLiteral("MorlTran")));

    // A failing step ends the load with a message; the window stays, and Exit and a new show try
    // again.
    const auto openOrReport = [this](Connection &cn, const QString &name) {
        try {
            cn.open();
            return true;
        } catch (const QelError &e) {
            loadFailed(QStringLiteral("The credit union's database \"%1\" could not be opened.").arg(name),
                       e.description());
            return false;
        }
    };
    // The main database is opened first; when it fails, MorlTran is not tried, so only one failure
    // is ever stored.
    if (!openOrReport(*cnMain, QStringLiteral("Morlaine")) ||
        !openOrReport(*cnTran, QStringLiteral("MorlTran")))
        return;

    try {
        rsControl = std::make_unique<Recordset>();
        // Only the first Control row is read; an empty table leaves the credit union name and year
        // labels as they were.
        rsControl->open(QStringLiteral("Select * FROM Control"), *cnMain);
        if (!rsControl->eof()) {
            lblCreditUnionName->setText(rsControl->field(QStringLiteral("cuname")).toText());
            lblThisYear->setText(QStringLiteral("Processing for year end ") +
                                 shortDateText(rsControl->field(QStringLiteral("YearEndDate"))));
        }
        rsControl->close();
    } catch (const QelError &e) {
        loadFailed(QStringLiteral("The Control table of the credit union's database \"Morlaine\" could not "
                                  "be read."),
                   e.description());
        return;
    }

    // With no current settings the product list is still loaded.
    const DatabaseSettings *settings = DatabaseSettings::current();
    if (settings && settings->txtDatabase() == QLatin1String("K:\\"))
        return; // Morlaine I keeps no products

    lstProduct->clear();
    try {
        rsProduct = std::make_unique<Recordset>();
        rsProduct->open(QStringLiteral("Select * FROM Product ORDER BY ProductCode "), *cnMain);
        // Items are added in ProductCode order, which is also the order of the codes that
        // cmdOutput2_Click passes to the run.
        for (; !rsProduct->eof(); rsProduct->moveNext()) {
            const Value code = rsProduct->field(QStringLiteral("ProductCode"));
            const Value type = rsProduct->field(QStringLiteral("ProductType"));
            auto *item = new QListWidgetItem(code.toText() + QStringLiteral(" - ") +
                                                 rsProduct->field(QStringLiteral("Description")).toText(),
                                             lstProduct);
            // The code is kept apart from the shown text and read back in cmdOutput2_Click.
            item->setData(kProductCodeRole, code.toText());
            // The type is compared in the ten-thousandths form toTenThousandths returns, so a
            // ProductType of 12 (120000) matches and 12.5 (125000) does not; a null type or code
            // never preselects its item.
            const bool schemeType = !type.isNull() && type.toTenThousandths() == 12 * 10000;
            // The comparison is exact: "QEL" is preselected, but "qel" or "QEL " is not unless its
            // type matches.
            const bool schemeCode = !code.isNull() && code.toText() == QLatin1String("QEL");
            item->setSelected(schemeType || schemeCode);
        }
    } catch (const QelError &e) {
        loadFailed(QStringLiteral("The Product table of the credit union's database \"Morlaine\" could not "
                                  "be read."),
                   e.description());
        return;
    }
    // Reached only when every product row has been read.
    SSTab->setCurrentIndex(1);
}

// When the window is not yet visible, only the last failure is kept; each load path returns after
// its first failure, so nothing is lost.
void frmQELAnnualReturn::loadFailed(const QString &sentence, const QString &reason)
{
    if (isVisible())
        reportFailure(sentence, reason);
    else
        m_loadFailure = QStringList{sentence, reason};
}

// The sentence and the reason are separated by a blank line in the box.
void frmQELAnnualReturn::reportFailure(const QString &sentence, const QString &reason)
{
    // The information icon, as every window gives for a file it cannot use.
    platform::MessageBox::show(this, sentence + QStringLiteral("\r\n\r\n") + reason, kCaption,
                               platform::MsgButtons::OK, platform::MsgIcon::Information);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void frmQELAnnualReturn::cmdExit1_Click()
{
    // Both Exit buttons just close the window; the kept connections stay open.
    close();
}

void frmQELAnnualReturn::cmdExit2_Click()
{
    close();
}

void frmQELAnnualReturn::cmdOutput1_Click()
{
    using platform::MessageBox;
    using platform::MsgButtons;
    using platform::MsgIcon;

    // An unreadable box gives an invalid QDate, which stops the run before anything is asked.
    const QDate start = AnnualReturnRules::boxDate(mskStartDate1->Text());
    if (!start.isValid()) {
        MessageBox::show(this, QStringLiteral("Invalid starting date entered"), QStringLiteral("Re-enter"),
                         MsgButtons::OK, MsgIcon::Critical);
        mskStartDate1->setFocus();
        return;
    }
    const QDate end = AnnualReturnRules::boxDate(mskEndDate1->Text());
    if (!end.isValid()) {
        MessageBox::show(this, QStringLiteral("Invalid ending date entered"), QStringLiteral("Re-enter"),
                         MsgButtons::OK, MsgIcon::Critical);
        mskEndDate1->setFocus();
        return;
    }

    // Account 1 is used if no option is found checked.
    int account = 1;
    for (int i = 1; i <= 4; ++i) {
        if (optShareAcc[i]->isChecked()) {
            account = i;
            break;
        }
    }

    const platform::MsgAnswer answer = MessageBox::show(
        this,
        QStringLiteral("Continue with the following selected account:\r\n\r\nShare account %1 ?")
            .arg(account),
        QStringLiteral("Continue ?"), MsgButtons::YesNo, MsgIcon::Question, 1);
    // Anything other than Yes, including closing the box, cancels without writing.
    if (answer != platform::MsgAnswer::Yes)
        return;

    // The load may have failed or never run; without this check the run would use a missing or
    // closed connection.
    if (!cnMain || !cnMain->isOpen()) {
        reportFailure(
            QStringLiteral("The annual return could not be written."),
            QStringLiteral("The credit union's database \"Morlaine\" is not open. Close this window "
                           "and open it again once the database can be reached."));
        return;
    }

    // The caption is saved so it can be put back if the run fails after setting the working
    // caption.
    QRadioButton *option = optShareAcc[account];
    const QString captionBefore = option->text();
    try {
        // Because busy lives inside the try, it is destroyed while the exception unwinds, before
        // the catch runs, so the failure box that follows takes input normally.
        BusyRun busy(this);
        // The first callback marks the chosen option and repaints it right away; the second keeps
        // the windows painted between members.
        MorlaineOneReturn(*cnMain).run(
            start, end, account, AnnualReturnFile::defaultPath(),
            [option, account] {
                option->setText(workingCaption(account));
                option->repaint(); // now, before the members' queries
            },
            [&busy] { busy.keepPainted(); });
        // Only options that still show the working caption are changed, so an option left with its
        // own caption keeps it.
        for (int i = 1; i <= 4; ++i) {
            if (optShareAcc[i]->text() == workingCaption(i))
                optShareAcc[i]->setText(finalCaption(i));
        }
    } catch (const QelError &e) {
        // The working caption is undone so a failed run does not look finished.
        option->setText(captionBefore);
        reportFailure(QStringLiteral("The annual return could not be written."), e.description());
        return;
    }

    MessageBox::show(this, QStringLiteral("Output complete"), QStringLiteral("Finished"), MsgButtons::OK,
                     MsgIcon::Information);
}

void frmQELAnnualReturn::cmdOutput2_Click()
{
    using platform::MessageBox;
    using platform::MsgButtons;
    using platform::MsgIcon;

    const QDate start = AnnualReturnRules::boxDate(mskStartDate2->Text());
    if (!start.isValid()) {
        MessageBox::show(this, QStringLiteral("Invalid starting date entered"), QStringLiteral("Re-enter"),
                         MsgButtons::OK, MsgIcon::Critical);
        mskStartDate2->setFocus();
        return;
    }
    const QDate end = AnnualReturnRules::boxDate(mskEndDate2->Text());
    if (!end.isValid()) {
        MessageBox::show(this, QStringLiteral("Invalid ending date entered"), QStringLiteral("Re-enter"),
                         MsgButtons::OK, MsgIcon::Critical);
        mskEndDate2->setFocus();
        return;
    }

    // Each item's code as it was read from Product: taken back out of the item's text, a code
    // holding " - " or "-" would be cut short.
    QStringList codes;
    // The codes follow list order, and only selected items count.
    for (int i = 0; i < lstProduct->count(); ++i) {
        const QListWidgetItem *item = lstProduct->item(i);
        if (item->isSelected())
            codes << item->data(kProductCodeRole).toString();
    }
    // Without this check the run would receive an empty code list, which listText would show as
    // "()".
    if (codes.isEmpty()) {
        MessageBox::show(this, QStringLiteral("No products selected"), windowTitle(), MsgButtons::OK,
                         MsgIcon::Critical);
        return;
    }

    // For codes QEL and ABC the question ends with "('QEL', 'ABC') ?".
    const platform::MsgAnswer answer =
        MessageBox::show(this,
                         QStringLiteral("Continue with the following selected accounts:\r\n\r\n") +
                             MorlaineTwoReturn::listText(codes) + QStringLiteral(" ?"),
                         QStringLiteral("Continue ?"), MsgButtons::YesNo, MsgIcon::Question, 1);
    if (answer != platform::MsgAnswer::Yes)
        return;

    // The path is read once so the finishing message names the same file that run wrote.
    const QString path = AnnualReturnFile::defaultPath();
    try {
        BusyRun busy(this);
        // As on the first tab, busy is destroyed during unwinding before the failure box opens.
        MorlaineTwoReturn(*cnMain, *cnTran).run(start, end, codes, path, [&busy] { busy.keepPainted(); });
    } catch (const QelError &e) {
        reportFailure(QStringLiteral("The annual return could not be written."), e.description());
        return;
    }

    MessageBox::show(this, QStringLiteral("Output complete \r\n") + path,
                     QStringLiteral("Finished creating ") + path, MsgButtons::OK, MsgIcon::Information);
}

// ---------------------------------------------------------------------------------------------
// Input rules

void frmQELAnnualReturn::mskStartDate_GotFocus(platform::MaskEdBox *start)
{
    // An empty or unreadable start box is filled with the default worked out from today; a valid
    // entry is kept.
    if (!AnnualReturnRules::boxDate(start->Text()).isValid())
        start->setBoxText(
            AnnualReturnRules::boxText(AnnualReturnRules::startDefault(platform::Clock::today())));
    setRole(start, QPalette::Base, kCyan);
    start->setSelStart(0);
    // The whole text is selected so that typing replaces it.
    start->setSelLength(int(start->Text().size()));
}

void frmQELAnnualReturn::mskEndDate_GotFocus(platform::MaskEdBox *end, platform::MaskEdBox *start)
{
    // The default end follows the date in the same tab's start box, as read at the moment focus
    // arrives.
    if (!AnnualReturnRules::boxDate(end->Text()).isValid()) {
        end->setBoxText(AnnualReturnRules::boxText(AnnualReturnRules::endDefault(
            AnnualReturnRules::boxDate(start->Text()), platform::Clock::today())));
    }
    setRole(end, QPalette::Base, kCyan);
    end->setSelStart(0);
    end->setSelLength(int(end->Text().size()));
}

void frmQELAnnualReturn::mskDate_LostFocus(platform::MaskEdBox *box)
{
    // Undoes the cyan set on focus, whether or not the entry is valid.
    setRole(box, QPalette::Base, kWhite);
}

void frmQELAnnualReturn::optShareAcc_Click()
{
    // Everything is reset to black first, so an option cleared by this change loses its green.
    for (int i = 1; i <= 4; ++i)
        setRole(optShareAcc[i], QPalette::WindowText, kBlack);
    for (int i = 1; i <= 4; ++i) {
        if (optShareAcc[i]->isChecked())
            setRole(optShareAcc[i], QPalette::WindowText, kGreen);
    }
}

void frmQELAnnualReturn::EnterAsTab(int &keyAscii)
{
    // The Enter key is set to zero so the control ignores it, and a Tab is sent in its place to
    // move focus to the next control in the tab order.
    if (keyAscii == kKeyEnter) {
        keyAscii = 0;
        SendKeysViaShell(QStringLiteral("{tab}"));
    }
}
